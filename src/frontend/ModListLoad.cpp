#include "frontend/ModListLoad.h"

ModListLoad::ModListLoad(std::mutex& listMutex) : openutils::Thread("ModListLoad"), listMutex_(listMutex) {}

void ModListLoad::setLists(ModList* mods, ModList* news) {
    mods_ = mods;
    news_ = news;
}

ModListLoad::~ModListLoad() {
    join();
}

void ModListLoad::run() {
    // No mod list is downloaded yet: each round delivers nothing under the list lock.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(listMutex_);
            if (stop) return;
            ++deliveries;
            if (!holdUntilStopped) return;
        }
        openutils::Thread::sleep();
    }
}
