package com.brulgame.unitysdk;

public interface IMessageCallback {
    void callCScriptFunc(int hashCode, String message);

    void sendMessageToLua(int hashCode, String message);

    void releaseFunction(int hashCode);
}
