/*
 * Carries the port, line settings, language and reopen choice between program runs through
 * QSettings. Construction first restores what is stored and then connects the form's controls, so
 * later changes are written as they happen. The destructor writes the port group and the reopen
 * choice once more, which requires the form to outlive this object.
 */
#include "app/remembered.h"

#include <QSettings>
#include <algorithm>
#include <array>

#include "app/langtable.h"
#include "app/mainwindow.h"

namespace {
// The stored names of the three interface languages, by language index.
const std::array<QString, 3> kLanguageNames = {QStringLiteral("zh_CN"), QStringLiteral("zh_TW"),
                                               QStringLiteral("en")};

// Selects the item with the stored text; text that matches no item leaves the box alone.
void SelectStored(QComboBox* box, const QString& key) {
    // A key that was never written gives an invalid value, and the box keeps its present choice.
    const QVariant stored = QSettings().value(key);
    if (!stored.isValid()) return;
    const int index = box->findText(stored.toString());
    if (index >= 0) box->setCurrentIndex(index);
}
}  // namespace

RememberedSettings::RememberedSettings(TForm1& form) : form_(form) {
    // Restoring comes before the connections below, so that setting the controls does not write
    // the values straight back.
    Restore();
    for (EditCombo* box :
         {form_.ComboBox1, form_.ComboBox2, form_.ComboBox3, form_.ComboBox4, form_.ComboBox5})
        box->OnUserChange(this, [this] { StorePort(); });
    // Listed in language index order, since the loop index is stored as the language.
    const std::array<QAction*, 3> items = {form_.N2, form_.N3, form_.English1};
    for (int lang = 0; lang < 3; ++lang)
        connect(items[lang], &QAction::triggered, this, [this, lang] { StoreLanguage(lang); });
    connect(form_.ReopenItem, &QAction::toggled, this, [this] { StoreReopen(); });
}

RememberedSettings::~RememberedSettings() {
    StorePort();
    StoreReopen();
}

void RememberedSettings::Restore() {
    RestoreLanguage();
    for (const auto& [box, key] :
         {std::pair{form_.ComboBox2, BitRateKey}, std::pair{form_.ComboBox3, DataBitsKey},
          std::pair{form_.ComboBox4, ParityKey}, std::pair{form_.ComboBox5, StopBitsKey}})
        SelectStored(box, key);
    const QString port = QSettings().value(PortKey).toString();
    // A remembered port that is not in the list now is skipped. The change handler is called by
    // hand, and only when the choice really moves.
    const int index = port.isEmpty() ? -1 : form_.ComboBox1->findText(port);
    if (index >= 0 && index != form_.ComboBox1->currentIndex()) {
        form_.ComboBox1->setCurrentIndex(index);
        form_.ComboBox1Change();
    }
    form_.ReopenItem->setChecked(QSettings().value(ReopenKey, true).toBool());
}

// Through the menu's own handlers, as if the user had chosen the item.
void RememberedSettings::RestoreLanguage() {
    const QString name = QSettings().value(LanguageKey).toString();
    // The position found is the language index: zh_TW gives 1, while an empty or unknown name
    // gives the end position 3 and falls to default.
    switch (std::find(kLanguageNames.begin(), kLanguageNames.end(), name) -
            kLanguageNames.begin()) {
        case LANG_SIMPLIFIED:
            form_.N2Click();
            break;
        case LANG_TRADITIONAL:
            form_.N3Click();
            break;
        case LANG_ENGLISH:
            form_.English1Click();
            break;
        default:
            break;  // none chosen: the locale's
    }
}

void RememberedSettings::StorePort() const {
    QSettings settings;
    settings.setValue(PortKey, form_.ComboBox1->currentText());
    settings.setValue(BitRateKey, form_.ComboBox2->currentText());
    settings.setValue(DataBitsKey, form_.ComboBox3->currentText());
    settings.setValue(ParityKey, form_.ComboBox4->currentText());
    settings.setValue(StopBitsKey, form_.ComboBox5->currentText());
}

void RememberedSettings::StoreLanguage(int lang) const {
    QSettings().setValue(LanguageKey, kLanguageNames[lang]);
}

void RememberedSettings::StoreReopen() const {
    QSettings().setValue(ReopenKey, form_.ReopenItem->isChecked());
}
