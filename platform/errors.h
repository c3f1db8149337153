#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "platform/openerror.h"

// Base of every error the tool raises itself. Handlers let these escape to the one
// guard (handler.h), which shows Message() in a message box.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A text that is not a number of the accepted form.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The serial device could not be opened or closed; the message names the cause in English,
// Cause() gives its kind and parts for a front end to word in its language.
class ECommError : public Exception {
public:
    explicit ECommError(const PortCause& cause)
        : Exception(CommErrorText::Worded(cause)), cause_(cause) {}
    explicit ECommError(const QString& message)
        : Exception(message), cause_(PortCause::Other(message)) {}
    const PortCause& Cause() const noexcept { return cause_; }

private:
    PortCause cause_;
};

// A profile (INI) file that cannot be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};
