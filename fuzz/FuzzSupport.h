#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace kvr::fuzz {

// A private program root (KVR_STUDIO_HOME) with its folders, made once per process, in
// memory when /dev/shm is there.
QString home();
// Writes the input to a file below home() and returns its path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);
// Delivers posted events (queued signals, and those they post in turn) until none is left.
// Timers do not run here.
void runPostedEvents();

}  // namespace kvr::fuzz
