// A shared object that is no hot-update module: it lacks the entry point.
extern "C" int HotUpdateTestNoEntry() {
    return 0;
}
