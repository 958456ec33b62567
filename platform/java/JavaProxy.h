#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "java/JavaObject.h"

namespace platform::java {

// An object of this system that implements a Java interface: the Java side
// calls its operations by name through Invoke. Arguments arrive as int, bool,
// std::string or JavaObject (empty for null); a result is given back as an
// argument would be passed (empty for void or null). Invoke runs on the Java
// caller's thread; an error it raises is thrown to the Java caller as a
// RuntimeException with the error's message. A proxy handed to Java stays
// alive for the rest of the process (the Java side may keep it).
class JavaProxy : public std::enable_shared_from_this<JavaProxy> {
public:
    explicit JavaProxy(std::string interfaceName) : _interfaceName(std::move(interfaceName)) {}
    virtual ~JavaProxy() = default;

    const std::string& InterfaceName() const { return _interfaceName; }

    virtual std::any Invoke(const std::string& method, const std::vector<std::any>& args) = 0;

    // The Java proxy object for this (made on first use; main thread). Raises
    // JavaError when the interface is not found. `this` must be owned by a
    // std::shared_ptr.
    JavaObject GetJavaObject();

private:
    std::string _interfaceName;
    JavaObject _javaObject;
};

}  // namespace platform::java
