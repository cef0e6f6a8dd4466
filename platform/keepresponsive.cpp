/*
 * Builds callbacks that run an event-processing step at most once per interval, timed from the
 * last run.
 */
#include "platform/keepresponsive.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace platform {

KeepResponsive eventPump(int intervalMs, std::function<void()> process)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    if (!process)
        process = [] { QCoreApplication::processEvents(); };
    return [clock, intervalMs, process = std::move(process)] {
        // The first call does nothing until intervalMs has passed since creation.
        if (clock->elapsed() < intervalMs)
            return;
        process();
        clock->restart();
    };
}

}  // namespace platform
