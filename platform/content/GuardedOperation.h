#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "content/OperationHandle.h"
#include "engine/Task.h"

namespace platform::content {

// Runs the task of one operation so that the operation always ends: an error
// the task raises (std::bad_alloc included) completes a still-running
// operation as failed with `context`, ": " and the error's message. Main
// thread; a frame-stepped task.
template <class T>
engine::Task<> GuardedOperation(std::shared_ptr<detail::OperationState<T>> operation, engine::Task<> body,
                                std::string context) {
    std::optional<std::string> error;
    try {
        co_await body;
    } catch (const std::exception& raised) {
        error = raised.what();
    } catch (...) {
        error = "an unknown error";
    }
    if (error && operation->status == OperationStatus::None)
        operation->Fail(context + ": " + *error);
}

}  // namespace platform::content
