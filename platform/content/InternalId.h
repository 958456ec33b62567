#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform::content {

// The internal id an internal-id transform gives for a location: either the
// location's own id, borrowed without a copy (the common pass-through case, so
// it costs no allocation), or a new id that it owns. A borrowed id is valid as
// long as the location it was taken from.
class InternalId {
public:
    static InternalId Borrow(std::string_view id) { return InternalId(id, BorrowTag{}); }
    explicit InternalId(std::string id) : _owned(std::move(id)), _view(_owned), _isOwned(true) {}

    InternalId(const InternalId& other) { *this = other; }
    InternalId& operator=(const InternalId& other) {
        if (this == &other)
            return *this;
        _isOwned = other._isOwned;
        _owned = other._owned;
        _view = _isOwned ? std::string_view(_owned) : other._view;
        return *this;
    }
    InternalId(InternalId&& other) noexcept { *this = std::move(other); }
    InternalId& operator=(InternalId&& other) noexcept {
        if (this == &other)
            return *this;
        _isOwned = other._isOwned;
        _owned = std::move(other._owned);
        _view = _isOwned ? std::string_view(_owned) : other._view;
        return *this;
    }

    std::string_view View() const { return _view; }
    std::string ToString() const { return std::string(_view); }
    bool IsBorrowed() const { return !_isOwned; }

    friend bool operator==(const InternalId& id, std::string_view text) { return id._view == text; }

private:
    struct BorrowTag {};
    InternalId(std::string_view borrowed, BorrowTag) : _view(borrowed) {}

    std::string _owned;
    std::string_view _view;
    bool _isOwned = false;
};

}  // namespace platform::content
