// The VM handles its own segmentation faults (null checks, safepoints); the
// sanitizer must leave them to it, and the VM's allocations stay until exit.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}
