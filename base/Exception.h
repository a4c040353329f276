#pragma once
// The failure kinds every component raises. Each carries its finished German
// message and, optionally, the failure that caused it. Handlers catch by kind,
// so the hierarchy below is part of the contract.

#include <exception>
#include <string>

namespace Zerant {

class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::exception_ptr inner = nullptr);

    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& Message() const noexcept { return m_message; }
    // The failure this one was raised for, or null.
    const std::exception_ptr& InnerException() const noexcept { return m_inner; }

private:
    std::string m_message;
    std::exception_ptr m_inner;
};

class InvalidDataException : public Exception {
public:
    using Exception::Exception;
};

class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message, std::string paramName = {}, std::exception_ptr inner = nullptr);
    const std::string& ParamName() const noexcept { return m_paramName; }

private:
    std::string m_paramName;
};

class ArgumentNullException : public ArgumentException {
public:
    // Without a message the standard German one is used.
    explicit ArgumentNullException(std::string paramName, std::string message = {});
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::string paramName, std::string message = {});
};

class InvalidOperationException : public Exception {
public:
    using Exception::Exception;
};

class ObjectDisposedException : public InvalidOperationException {
public:
    // objectName names the disposed object's type in the standard message.
    explicit ObjectDisposedException(const std::string& objectName, std::string message = {});
};

class NotSupportedException : public Exception {
public:
    using Exception::Exception;
};

class FormatException : public Exception {
public:
    using Exception::Exception;
};

class IOException : public Exception {
public:
    using Exception::Exception;
};

class FileNotFoundException : public IOException {
public:
    using IOException::IOException;
};

class DirectoryNotFoundException : public IOException {
public:
    using IOException::IOException;
};

class UnauthorizedAccessException : public Exception {
public:
    using Exception::Exception;
};

class TimeoutException : public Exception {
public:
    using Exception::Exception;
};

class OperationCanceledException : public Exception {
public:
    explicit OperationCanceledException(std::string message = "Der Vorgang wurde abgebrochen.");
};

}
