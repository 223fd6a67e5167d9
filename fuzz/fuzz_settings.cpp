// Settings and column-size files: any bytes must read without a crash, and every key written
// must read back as written, also after the text went through the file format once more.
#include "core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvr::IniFile ini = kvr::IniFile::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    ini.readString(QStringLiteral("Display 1"), QStringLiteral("Form Name"), QStringLiteral("x"));
    ini.readInteger(QStringLiteral("Instrument"), QStringLiteral("Type"), 1);
    ini.writeInteger(QStringLiteral("Display 2"), QStringLiteral("Form Screens"), 3);
    ini.writeString(QStringLiteral("Time Scroll"), QStringLiteral("Col0"), QStringLiteral("64"));
    const kvr::IniFile again = kvr::IniFile::fromBytes(ini.toBytes());
    if (again.readInteger(QStringLiteral("Display 2"), QStringLiteral("Form Screens"), 0) != 3) __builtin_trap();
    if (again.readString(QStringLiteral("Time Scroll"), QStringLiteral("Col0"), QString()) != QLatin1String("64"))
        __builtin_trap();
    return 0;
}
