#pragma once

#include <QString>

#include "platform/filedialog.h"

class QWidget;

// Qt's dialogs: no title, no default suffix, no overwrite confirmation; the type entries show
// the filters' names; the open dialog's chosen file need not exist.
class QtFileDialogs : public IFileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    QString SaveFileName(const QString& filter) override;
    QString OpenFileName(const QString& filter) override;
    void SetStartFolder(const QString& folder) override { startFolder_ = folder; }

    // "*.ini|*.ini|所有文件|*.*" -> "*.ini (*.ini);;所有文件 (*)"
    static QString ToQtFilter(const QString& filter);

private:
    QWidget* parent_;
    QString startFolder_;
};
