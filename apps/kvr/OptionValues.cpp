/*
 * Reads an option's value by index from the argument list: i is moved onto the value so the
 * caller's loop skips it, and numberOption adds the same parse and inclusive range checks as
 * OptionValue::number.
 */
#include "OptionValues.h"

#include "core/Error.h"
#include "core/NumberText.h"

QString textOption(const QStringList& args, qsizetype& i, const QString& name)
{
    if (i + 1 >= args.size()) throw kvr::Error(name + QStringLiteral(" needs a value"));
    return args[++i];
}

double numberOption(const QStringList& args, qsizetype& i, const QString& name, double min, double max)
{
    const QString text = textOption(args, i, name);
    const auto v = kvr::numberFromText(text.toLatin1());
    if (!v) throw kvr::Error(QStringLiteral("%1: \"%2\" is not a number").arg(name, text));
    if (*v < min || *v > max)
        throw kvr::Error(QStringLiteral("%1 must lie between %2 and %3").arg(name).arg(min).arg(max));
    return *v;
}
