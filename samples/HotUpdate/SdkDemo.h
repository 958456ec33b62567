#pragma once

#include "engine/Task.h"

// The sample's tour of the channel SDK bridge, run after the hand-over on the Android platform. It asks the
// SDK manager for the platform's SDK, opens the channel plugin "SDK", makes the Android function plugin
// and calls the Java plugin method "initApp", whose answer comes back from a Java thread through the event
// relay; the answer is handed to the main thread, where it is printed. Without a Java SDK (the manager fell
// back to its do-nothing object) it copies a text through the engine's clipboard instead. Each step is a
// log line. Main thread; ends when the answer has arrived (or at once in the fallback).
platform::engine::Task<> RunSdkDemo();
