#include "link/Uploader.h"

#include "core/Error.h"

namespace kvr {

Uploader::Uploader(QObject* parent) : QObject(parent) {}
Uploader::~Uploader() = default;
void Uploader::configurePort(int, int) {}
void Uploader::startUpload() { throw Error(QStringLiteral("No upload can be started: the instrument link is not available yet.")); }
void Uploader::finished() {}
void Uploader::DonePort() {}

}  // namespace kvr
