#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QValidator>
#include <QWidget>
#include <functional>

class QToolButton;

// An editable drop-down whose text may match no item. Its selected index is the current
// index while the edit text equals that item's text, else -1.
class EditCombo : public QComboBox {
    Q_OBJECT
public:
    explicit EditCombo(QWidget* parent = nullptr);
    int SelectedIndex() const;
    QStringList Items() const;
    void ClearSelection();
    // The user's change only: an item picked or the text edited; never a change by the program.
    // The handler lives as long as context.
    void OnUserChange(QObject* context, std::function<void()> handler);
    void showPopup() override;

signals:
    // Emitted just before the drop-down list opens.
    void AboutToShowPopup();
};

// A drop-down that offers only its items. A screen reader hears the accessible name set on it,
// not its shown text (see accessiblenames.cpp).
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// A one-line label that shows as much of its text as its width holds, the rest elided (a
// long device path keeps its start and its end); the whole text is its tooltip and its
// accessible name. It asks for its whole text's width but makes do with a few characters.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);
    QString WholeText() const { return whole_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();
    QString whole_;
    Qt::TextElideMode mode_;
};

// The small up/down control beside a number edit. A click takes the edit's number when it
// parses and lies in range, else its own position, steps by one inside min..max without wrap
// and writes the new number into the edit. Typed text stays free.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* edit, int min, int max, int position, QWidget* parent = nullptr);
    int Position() const { return position_; }
    void Step(int delta);

private:
    QLineEdit* edit_;
    int min_, max_, position_;
    QToolButton* up_;
    QToolButton* down_;
};

// The log: wrapping, editable; past its limit the oldest lines are dropped. It keeps no undo
// history: a log that runs for hours would otherwise keep every line it ever dropped.
class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int TextLimit = 5000;
    explicit LogMemo(QWidget* parent = nullptr);
    void AddLine(const QString& line);
    void Clear();
    // The lines in the document (lines of a batch still open are not there yet).
    QStringList Lines() const;

    // While a batch is open, added lines are collected and go into the document together, in
    // order, when it closes: a package of a thousand bytes is one edit, not a thousand.
    class Batch {
    public:
        explicit Batch(LogMemo& memo) : memo_(memo) { ++memo_.batchDepth_; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LogMemo& memo_;
    };

private:
    void Flush();
    void DropOldestLines();

    QStringList pending_;
    int batchDepth_ = 0;
};

// Keeps a widget no taller than the room below its top in its parent: a tab page is a few
// pixels shorter than the designed group box, by how tall the tab bar's font makes the tabs.
class FitHeightToParent : public QObject {
public:
    explicit FitHeightToParent(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();
    QWidget* widget_;
    int designedHeight_;
};

// Limits typed and pasted text to a number of characters: a paste keeps its first line, without
// control characters, and of that the first characters that fit. Text set by the program is
// not cut, so a longer text loaded from a file stays whole and can still be shortened.
class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(QLineEdit* edit, int maxChars);
    State validate(QString& input, int& pos) const override;

private:
    QLineEdit* edit_;
    int maxChars_;
    QString accepted_;  // the text before the change being validated
};
