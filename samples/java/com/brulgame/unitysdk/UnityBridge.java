package com.brulgame.unitysdk;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

// Stand-in for the channel SDK's bridge object, for the demo and the tests:
// serves the plugins "Device", "Func" and the channel plugin "SDK", records
// the calls made on it and its plugins, and lets a test choose the plugins
// and send messages. Device.initApp answers with a message of its hashCode,
// sent to the callback from a thread of its own before initApp returns.
public final class UnityBridge {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, Object> plugins = new HashMap<>();
    private static final UnityBridge instance = new UnityBridge();
    private static IMessageCallback callback;
    private static boolean failGetInstance;

    static {
        reset("Device,Func,SDK", false);
    }

    public static synchronized UnityBridge getInstance() {
        calls.add("getInstance");
        if (failGetInstance)
            throw new IllegalStateException("bridge unavailable");
        return instance;
    }

    public synchronized void setMessageCallback(IMessageCallback messageCallback) {
        calls.add("setMessageCallback");
        callback = messageCallback;
    }

    public synchronized Object getPlugin(String name) {
        calls.add("getPlugin(" + name + ")");
        return plugins.get(name);
    }

    static synchronized void record(String call) {
        calls.add(call);
    }

    // Test controls.

    // Installs the plugins named, comma-separated, among "Device", "Func" and
    // any other name (a channel SDK plugin); forgets calls and the callback.
    public static synchronized void reset(String pluginNames, boolean failGetInstance) {
        calls.clear();
        plugins.clear();
        callback = null;
        UnityBridge.failGetInstance = failGetInstance;
        for (String name : pluginNames.split(",")) {
            if (name.isEmpty())
                continue;
            switch (name) {
                case "Device": plugins.put(name, new DevicePlugin()); break;
                case "Func": plugins.put(name, new FuncPlugin()); break;
                default: plugins.put(name, new SdkPlugin(name)); break;
            }
        }
    }

    public static synchronized String calls() {
        return String.join(";", calls);
    }

    public static synchronized void clearCalls() {
        calls.clear();
    }

    // Calls the registered callback from a new Java thread and waits for it;
    // gives the text of what the callback threw, or "" (also without a
    // callback).
    public static String sendFromThread(int hashCode, String message) throws InterruptedException {
        IMessageCallback target;
        synchronized (UnityBridge.class) {
            target = callback;
        }
        if (target == null)
            return "";
        String[] failure = {""};
        Thread thread = new Thread(() -> {
            try {
                target.callCScriptFunc(hashCode, message);
                target.sendMessageToLua(hashCode, message);
                target.releaseFunction(hashCode);
            } catch (RuntimeException error) {
                failure[0] = error.getMessage();
            }
        }, "channel-sdk");
        thread.start();
        thread.join();
        return failure[0];
    }

    public static final class DevicePlugin {
        public String getChannelId() { record("getChannelId"); return "channel-1"; }
        public String getPackageID() { record("getPackageID"); return "com.brulgame.demo"; }
        public String getDeviceId() { record("getDeviceId"); return "device-9"; }
        public void initApp(int hashCode, String json) throws InterruptedException {
            record("initApp(" + hashCode + "," + json + ")");
            sendFromThread(hashCode, "initApp done: " + json);
        }
    }

    public static final class FuncPlugin {
        public void copyTextToClipboard(String text) { record("copyTextToClipboard(" + text + ")"); }
        public void saveImage(String path) { record("saveImage(" + path + ")"); }
        // Null for the empty key.
        public String getXmlData(String key) {
            record("getXmlData(" + key + ")");
            return key.isEmpty() ? null : "xml:" + key;
        }
    }

    public static final class SdkPlugin {
        private final String name;

        SdkPlugin(String name) { this.name = name; }

        public int getPrivacyAgreeStatus() { record(name + ".getPrivacyAgreeStatus"); return 1; }
        public void login(String account, int mode) { record(name + ".login(" + account + "," + mode + ")"); }
        public String getName() { return name; }
        public String getNothing() { return null; }
        public void fail() { throw new IllegalArgumentException("plugin failed"); }
    }
}
