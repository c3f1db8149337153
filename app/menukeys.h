#pragma once

#include <QObject>

class QAction;
class QMainWindow;

// The keyboard's way into a window's menus: F10, or Alt pressed and released alone, opens the
// first menu of its menu bar (from there the arrow keys and the menus' own keys go on), and
// Ctrl+O and Ctrl+S run the given open and save items. Captions stay as they are.
class MenuKeys : public QObject {
    Q_OBJECT
  public:
    MenuKeys(QMainWindow& window, QAction& openItem, QAction& saveItem);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OpenMenuBar();
    QMainWindow& window_;
    bool altAlone_ = false;  // Alt is down and no other key or click came since
};
