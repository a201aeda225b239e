#pragma once
// The exception kinds of the platform services. Every one carries the message text that the
// application object shows when it reaches a handler's dispatcher.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A text that is not a number, a date-time out of range ("Invalid argument to time encode").
class EConvertError : public Exception {
    using Exception::Exception;
};
// "Cannot open file "%s". %s"
class EFOpenError : public Exception {
    using Exception::Exception;
};
// "Cannot create file "%s". %s"
class EFCreateError : public Exception {
    using Exception::Exception;
};
// A list index out of range.
class EListError : public Exception {
public:
    using Exception::Exception;
    // The error for an index outside a list: "List index out of bounds (%d)".
    static EListError OutOfBounds(long long index)
    {
        return EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
};
// An XML document that cannot be loaded or read.
class EXMLDocError : public Exception {
    using Exception::Exception;
};
