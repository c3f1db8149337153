#include "widgets.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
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
    // The list is as wide as its widest item (never narrower than the box), so no item is cut
    // short; the box keeps its own width.
    QAbstractItemView* list = view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems()) width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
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
    setTabChangesFocus(true);  // Tab moves on to the next control instead of typing a tab
}

void LogMemo::AddLine(const QString& line) {
    appendPlainText(line);
    DropOldestLines();
}

QStringList LogMemo::Lines() const {
    const QString text = toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void LogMemo::DropOldestLines() {
    QTextDocument* doc = document();
    // characterCount() includes one paragraph separator per block.
    while (doc->characterCount() - 1 > TextLimit && doc->blockCount() > 1) {
        QTextCursor cursor(doc->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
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
