#include "content/ArrivingBytes.h"

#include <utility>

#include "engine/WorkerPool.h"

namespace platform::content {

std::shared_ptr<ArrivingBytes> ArrivingBytes::Create(std::size_t capacity) {
    return std::shared_ptr<ArrivingBytes>(new ArrivingBytes(capacity));
}

ArrivingBytes::ArrivingBytes(std::size_t capacity) {
    _bytes.reserve(capacity);
    _data = _bytes.data();
}

bool ArrivingBytes::Append(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > _bytes.capacity() - _bytes.size())
        return false;
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
    _arrived = _bytes.size();
    if (_arrived - _submitted >= HashStep) {
        _submitted = _arrived;
        engine::WorkerPool::Submit([self = shared_from_this(), end = _submitted] { self->HashUpTo(end); });
    }
    return true;
}

void ArrivingBytes::HashUpTo(std::size_t end) {
    std::lock_guard lock(_hashing);
    if (end <= _hashed)
        return;
    _hasher.Update({_data + _hashed, end - _hashed});
    _hashed = end;
}

std::string ArrivingBytes::FinishHash() {
    HashUpTo(_arrived);
    std::lock_guard lock(_hashing);
    return _hasher.Finish();
}

}  // namespace platform::content
