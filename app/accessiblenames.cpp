#include "app/accessiblenames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "app/mainwindow.h"
#include "app/owntexts.h"

namespace {
// Qt's own interface of a drop-down gives, on Linux, the shown text as its name (a screen
// reader there is to take the name from a label that points at it, and two of the window's
// drop-downs have none). This one gives the accessible name set on it and otherwise what Qt's
// gives: the shown text as its value, its list of items as its first child (and an editable
// one's edit as its second), and it opens the list when asked.
class AccessibleDropDown : public QAccessibleWidget {
  public:
    explicit AccessibleDropDown(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !Box()->accessibleName().isEmpty())
            return Box()->accessibleName();
        if (t == QAccessible::Value)
            return Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return Box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
        if (index == 1 && Box()->isEditable())
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == Box()->view()) return 0;
        if (Box()->isEditable() && child->object() == Box()->lineEdit()) return 1;
        return -1;
    }
    // Global coordinates, as a screen reader asks; only the edit lies inside the box.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QLineEdit* edit = Box()->isEditable() ? Box()->lineEdit() : nullptr;
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction())
            Box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* DropDownFactory(const QString& className, QObject* object) {
    // The window's editable drop-downs, and the lists of choices of its other windows.
    const bool dropDown =
        className == QLatin1String("EditCombo") || className == QLatin1String("ChoiceBox");
    if (!dropDown || !object->isWidgetType()) return nullptr;
    return new AccessibleDropDown(static_cast<QComboBox*>(object));
}

// Before any drop-down is made: an interface, once made, is kept for the widget's life.
void InstallDropDownFactory() {
    QAccessible::installFactory(DropDownFactory);
}
Q_CONSTRUCTOR_FUNCTION(InstallDropDownFactory)

// The caption without its access key: "(&A)" goes whole, an "&" before a character goes alone.
// A plain scan, as a regular expression here would load and compile one at start-up.
QString WithoutAccessKey(const QString& caption) {
    const auto isChar = [&](qsizetype i) {
        return i < caption.size() && caption[i] != u'\n' && caption[i] != u'\r';
    };
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const bool keyInBrackets = caption[i] == u'(' && i + 3 < caption.size() &&
                                   caption[i + 1] == u'&' && isChar(i + 2) &&
                                   caption[i + 3] == u')';
        if (keyInBrackets)
            i += 3;
        else if (caption[i] != u'&' || !isChar(i + 1))
            text += caption[i];
    }
    return text;
}

}  // namespace

QString Spoken(const QString& caption) {
    QString text = WithoutAccessKey(caption).trimmed();
    while (!text.isEmpty() && QStringLiteral(":;：；").contains(text.back())) text.chop(1);
    return text.trimmed();
}

void ApplyAccessibleNames(TForm1& f, int lang) {
    const std::pair<QWidget*, const QLabel*> byLabel[] = {
        {f.ComboBox1, f.Label1}, {f.ComboBox2, f.Label2}, {f.ComboBox3, f.Label3},
        {f.ComboBox4, f.Label4}, {f.ComboBox5, f.Label5}, {f.Edit3, f.Label42},
    };
    for (const auto& [control, label] : byLabel) control->setAccessibleName(Spoken(label->text()));
    const std::pair<QWidget*, const QGroupBox*> byGroup[] = {
        {f.ComboBox7, f.GroupBox3}, {f.Edit1, f.GroupBox4},  {f.ComboBox10, f.GroupBox12},
        {f.ComboBox9, f.GroupBox8}, {f.Edit5, f.GroupBox15}, {f.Edit4, f.GroupBox14},
        {f.Edit2, f.GroupBox7},     {f.Memo1, f.GroupBox13},
    };
    for (const auto& [control, group] : byGroup) control->setAccessibleName(Spoken(group->title()));
    const QString serialGroup = Spoken(f.GroupBox2->title());
    f.ComboBox6->setAccessibleName(OwnText(OWN_ACC_BIT_RATE, lang).arg(serialGroup));
    f.ComboBox8->setAccessibleName(OwnText(OWN_ACC_PARITY, lang).arg(serialGroup));
    for (int ch = 1; ch <= 32; ++ch) {
        f.TxEdits[ch]->setAccessibleName(OwnText(OWN_ACC_TX_CHANNEL, lang).arg(ch));
        f.RxEdits[ch]->setAccessibleName(OwnText(OWN_ACC_RX_CHANNEL, lang).arg(ch));
    }
}
