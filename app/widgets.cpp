#include "widgets.h"

#include <QAbstractItemView>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <limits>

#include "convert.h"
#include "errors.h"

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
    QComboBox::showPopup();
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

TypedLengthLimit::TypedLengthLimit(QLineEdit* edit, int maxChars)
    : QValidator(edit), maxChars_(maxChars), acceptedLength_(edit->text().size()) {
    // QLineEdit cuts any text, the program's too, at its maximum length (32767 by default).
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(this);
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { acceptedLength_ = text.size(); });
}

QValidator::State TypedLengthLimit::validate(QString& input, int&) const {
    // Growing past the limit is refused; shortening a longer text is allowed.
    if (input.size() > maxChars_ && input.size() > acceptedLength_) return Invalid;
    return Acceptable;
}
