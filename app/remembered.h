#pragma once

#include <QObject>
#include <QString>

class TForm1;

// What the window keeps between runs in the user's settings file (the one that holds the
// folder the file dialogs open in): the port and its line settings, the language chosen from
// the menu, and whether a port is reopened when its device comes back. Made once the window
// has done its own start-up, it puts back what is stored; a port that is gone stays unchosen
// without a word, and with nothing stored the window stays as it started. It stores each
// change the user makes, and everything again when it goes; it must go before the window.
class RememberedSettings : public QObject {
    Q_OBJECT
  public:
    static inline const QString PortKey = QStringLiteral("port/name");
    static inline const QString BitRateKey = QStringLiteral("port/bitRate");
    static inline const QString DataBitsKey = QStringLiteral("port/dataBits");
    static inline const QString ParityKey = QStringLiteral("port/parity");
    static inline const QString StopBitsKey = QStringLiteral("port/stopBits");
    static inline const QString ReopenKey = QStringLiteral("port/reopen");
    static inline const QString LanguageKey = QStringLiteral("window/language");

    explicit RememberedSettings(TForm1& form);
    ~RememberedSettings() override;

  private:
    void Restore();
    void RestoreLanguage();
    void StorePort() const;
    void StoreLanguage(int lang) const;
    void StoreReopen() const;

    TForm1& form_;
};
