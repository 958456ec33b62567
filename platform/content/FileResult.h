#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform::content {

// The outcome of a file operation: its value on success, else the system's
// reason ("No such file or directory"), to which callers add what and where.
// True on success. A default or value-constructed result is a success;
// FileResult<> carries no value.
template <class T = std::monostate>
class [[nodiscard]] FileResult {
public:
    FileResult() = default;
    FileResult(T value) : _value(std::move(value)) {}
    static FileResult Failure(std::string reason) {
        FileResult result;
        result._failed = true;
        result._error = std::move(reason);
        return result;
    }

    explicit operator bool() const { return !_failed; }
    // The value; meaningful on success only.
    T& Value() { return _value; }
    const T& Value() const { return _value; }
    // The reason; empty on success.
    const std::string& Error() const { return _error; }

private:
    T _value{};
    std::string _error;
    bool _failed = false;
};

}  // namespace platform::content
