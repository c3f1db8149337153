#include "app/widgets.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "platform/convert.h"
#include "platform/errors.h"

EditCombo::EditCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // no inline completion: typed text stays as typed
    setMaxVisibleItems(12);
}

int EditCombo::SelectedIndex() const {
    const int index = currentIndex();
    if (index < 0 || itemText(index) != currentText()) return -1;
    return index;
}

QStringList EditCombo::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i) items << itemText(i);
    return items;
}

void EditCombo::ClearSelection() {
    setCurrentIndex(-1);
    setEditText(QString());
}

void EditCombo::OnUserChange(QObject* context, std::function<void()> handler) {
    connect(this, &QComboBox::activated, context, [handler](int) { handler(); });
    connect(lineEdit(), &QLineEdit::textEdited, context, [handler](const QString&) { handler(); });
}

void EditCombo::showPopup() {
    emit AboutToShowPopup();
    // The list is as wide as its widest item (never narrower than the box), so no item is cut
    // short; the box keeps its own width.
    QAbstractItemView* list = view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems()) width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
    QComboBox::showPopup();
}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), whole_(text), mode_(mode) {
    setToolTip(text);
    setAccessibleName(text);
    Elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(whole_) + m.left() + m.right(),
                 QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("ttyS0…"));
    return QSize(std::min(few, sizeHint().width()) + m.left() + m.right(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) Elide();
}

void ElidedLabel::Elide() {
    setText(fontMetrics().elidedText(whole_, mode_, contentsRect().width()));
}

UpDown::UpDown(QLineEdit* edit, int min, int max, int position, QWidget* parent)
    : QWidget(parent), edit_(edit), min_(min), max_(max), position_(position) {
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    const QRect r = edit->geometry();
    setGeometry(r.right() + 1, r.top(), 17, r.height());
    up_->setGeometry(0, 0, 17, r.height() / 2);
    down_->setGeometry(0, r.height() / 2, 17, r.height() - r.height() / 2);
}

void UpDown::Step(int delta) {
    try {
        const int typed = StrToInt(edit_->text());
        if (typed >= min_ && typed <= max_) position_ = typed;
    } catch (const EConvertError&) {
        // not a number: step from the control's own position
    }
    position_ = std::clamp(position_ + delta, min_, max_);
    edit_->setText(QString::number(position_));
}

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);  // Tab moves on to the next control instead of typing a tab
    setUndoRedoEnabled(false);
}

LogMemo::Batch::~Batch() {
    --memo_.batchDepth_;
    // Also at the end of a batch nested in a modal box's event loop: the box shows over a log
    // that is up to date, and the outer batch goes on adding after those lines.
    memo_.Flush();
}

void LogMemo::AddLine(const QString& line) {
    pending_.append(line);
    if (batchDepth_ == 0) Flush();
}

void LogMemo::Clear() {
    pending_.clear();
    clear();
}

QStringList LogMemo::Lines() const {
    const QString text = toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void LogMemo::Flush() {
    if (pending_.isEmpty()) return;
    // Lines that would be dropped at once are never put in: when the new lines alone pass the
    // limit, the old text goes whole and only the newest new lines that fit are added.
    qsizetype size = -1;
    for (const QString& line : pending_) size += line.size() + 1;
    const bool replacesAll = size > TextLimit;
    while (size > TextLimit && pending_.size() > 1) size -= pending_.takeFirst().size() + 1;
    if (replacesAll) clear();
    appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    DropOldestLines();
}

void LogMemo::DropOldestLines() {
    QTextDocument* doc = document();
    // characterCount() includes one paragraph separator per block.
    const int excess = doc->characterCount() - 1 - TextLimit;
    if (excess <= 0) return;
    QTextBlock kept = doc->firstBlock();
    int dropped = 0;
    while (dropped < excess && kept.next().isValid()) {
        dropped += kept.length();
        kept = kept.next();
    }
    QTextCursor cursor(doc);
    cursor.setPosition(kept.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

FitHeightToParent::FitHeightToParent(QWidget* widget)
    : QObject(widget), widget_(widget), designedHeight_(widget->height()) {
    widget->parentWidget()->installEventFilter(this);
    Fit();
}

bool FitHeightToParent::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize) Fit();
    return false;
}

void FitHeightToParent::Fit() {
    const int room = widget_->parentWidget()->height() - widget_->y();
    widget_->resize(widget_->width(), std::min(designedHeight_, room));
}

TypedLengthLimit::TypedLengthLimit(QLineEdit* edit, int maxChars)
    : QValidator(edit), edit_(edit), maxChars_(maxChars), accepted_(edit->text()) {
    // QLineEdit cuts any text, the program's too, at its maximum length (32767 by default).
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
}

namespace {
// A single-line edit takes the first line of what is pasted, without other control characters.
QString SingleLine(QStringView text) {
    QString line;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n' || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            break;
        if (c.category() != QChar::Other_Control) line += c;
    }
    return line;
}
}  // namespace

QValidator::State TypedLengthLimit::validate(QString& input, int& pos) const {
    // The text the program sets is validated too, but not by the user's hand: it stays whole
    // (a loaded file may hold a longer text). The user's changes leave an undo step behind.
    if (!edit_->isModified() || input == accepted_) return Acceptable;
    // The change replaced accepted_[head, accepted_.size() - tail) by input[head, pos).
    const qsizetype tail = std::min<qsizetype>(input.size() - pos, accepted_.size());
    qsizetype head = 0;
    const qsizetype headLimit = std::min<qsizetype>(pos, accepted_.size() - tail);
    while (head < headLimit && input.at(head) == accepted_.at(head)) ++head;
    const QString inserted = SingleLine(QStringView(input).sliced(head, pos - head));
    // The first characters that fit are kept; a text already longer can only shrink.
    const qsizetype room = std::max<qsizetype>(0, maxChars_ - (head + tail));
    const QString kept = inserted.left(room);
    if (kept.size() == pos - head) return Acceptable;  // all of it, unchanged
    if (kept.isEmpty()) return Invalid;                 // nothing of it fits: refused
    input = input.left(head) + kept + input.right(tail);
    pos = int(head + kept.size());
    return Acceptable;
}
