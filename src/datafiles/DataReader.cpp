#include "datafiles/DataReader.h"

#include "core/Error.h"

namespace kvr {

void FileOpen1Accept(const QString& fileName)
{
    throw Error(QStringLiteral("Cannot read %1: reading data files is not available yet.").arg(fileName));
}

}  // namespace kvr
