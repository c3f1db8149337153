#include "app/accessiblenames.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "app/mainwindow.h"
#include "app/owntexts.h"

namespace {
// Qt's own interface of a drop-down gives, on Linux, the shown text as its name (a screen
// reader there is to take the name from a label that points at it, and two of the window's
// drop-downs have none). This one gives the accessible name set on it, the shown text as its
// value, and opens the list when asked.
class AccessibleDropDown : public QAccessibleWidget {
  public:
    explicit AccessibleDropDown(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !Box()->accessibleName().isEmpty())
            return Box()->accessibleName();
        if (t == QAccessible::Value) return Box()->currentText();
        return QAccessibleWidget::text(t);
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
    if (className != QLatin1String("EditCombo") || !object->isWidgetType()) return nullptr;
    return new AccessibleDropDown(static_cast<QComboBox*>(object));
}

// Before any drop-down is made: an interface, once made, is kept for the widget's life.
void InstallDropDownFactory() {
    QAccessible::installFactory(DropDownFactory);
}
Q_CONSTRUCTOR_FUNCTION(InstallDropDownFactory)

// A label's text without the colon or semicolon that ends it on screen.
QString Spoken(const QString& caption) {
    QString text = caption.trimmed();
    while (!text.isEmpty() && QStringLiteral(":;：；").contains(text.back())) text.chop(1);
    return text.trimmed();
}

void NameByLabel(QWidget* control, const QLabel* label) {
    control->setAccessibleName(Spoken(label->text()));
}

void NameByGroup(QWidget* control, const QGroupBox* group) {
    control->setAccessibleName(Spoken(group->title()));
}
}  // namespace

void ApplyAccessibleNames(TForm1& f, int lang) {
    NameByLabel(f.ComboBox1, f.Label1);
    NameByLabel(f.ComboBox2, f.Label2);
    NameByLabel(f.ComboBox3, f.Label3);
    NameByLabel(f.ComboBox4, f.Label4);
    NameByLabel(f.ComboBox5, f.Label5);
    NameByLabel(f.Edit3, f.Label42);
    const QString serialGroup = Spoken(f.GroupBox2->title());
    f.ComboBox6->setAccessibleName(OwnText(OWN_ACC_BIT_RATE, lang).arg(serialGroup));
    f.ComboBox8->setAccessibleName(OwnText(OWN_ACC_PARITY, lang).arg(serialGroup));
    NameByGroup(f.ComboBox7, f.GroupBox3);
    NameByGroup(f.Edit1, f.GroupBox4);
    NameByGroup(f.ComboBox10, f.GroupBox12);
    NameByGroup(f.ComboBox9, f.GroupBox8);
    NameByGroup(f.Edit5, f.GroupBox15);
    NameByGroup(f.Edit4, f.GroupBox14);
    NameByGroup(f.Edit2, f.GroupBox7);
    NameByGroup(f.Memo1, f.GroupBox13);
    for (int ch = 1; ch <= 32; ++ch) {
        f.TxEdits[ch]->setAccessibleName(OwnText(OWN_ACC_TX_CHANNEL, lang).arg(ch));
        f.RxEdits[ch]->setAccessibleName(OwnText(OWN_ACC_RX_CHANNEL, lang).arg(ch));
    }
}
