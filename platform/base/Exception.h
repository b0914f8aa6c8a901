#pragma once
// The error type of the whole program. Expected conditions are message boxes raised by the
// command itself; anything else is thrown as an Exception and ends the command. The application
// object catches it around event dispatch and shows it in the general error box.

#include <QString>

#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created or written.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// A value of the settings store that cannot be read or written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The user stopped a long operation. It ends the command like any exception, but is no error:
// the general error report shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};
