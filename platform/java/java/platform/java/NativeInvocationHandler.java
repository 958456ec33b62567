package platform.java;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

// Forwards the calls on a Java interface proxy to the native object behind it.
final class NativeInvocationHandler implements InvocationHandler {
    private final long handle;

    NativeInvocationHandler(long handle) {
        this.handle = handle;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) throws Throwable {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "hashCode": return System.identityHashCode(proxy);
                case "equals": return proxy == args[0];
                default: return "NativeProxy@" + Integer.toHexString(System.identityHashCode(proxy));
            }
        }
        return invokeNative(handle, method.getName(), args == null ? new Object[0] : args);
    }

    private static native Object invokeNative(long handle, String method, Object[] args);
}
