/*
 * Splits the arguments of a subcommand into option values and files in one pass from left to
 * right. parse has to run first and discards earlier results; number and integer then convert the
 * stored texts on request.
 */
#include "recordtool/arguments.h"

#include <cmath>

namespace {

const OptionSpec* find(const std::vector<OptionSpec>& options, const QString& name, bool isShort)
{
    for (const OptionSpec& option : options) {
        // A short name must be a single character, so "-ofile" is looked up as "ofile" and not
        // found.
        if (isShort ? (name.size() == 1 && option.shortName == name[0]) : option.name == name)
            return &option;
    }
    return nullptr;
}

} // namespace

bool Arguments::parse(const QStringList& arguments, const std::vector<OptionSpec>& givenOptions, QString* problem)
{
    std::vector<OptionSpec> options = givenOptions;
    // Appended last, so an option of the caller with the same name is found first.
    options.push_back(OptionSpec{QStringLiteral("help"), QLatin1Char('h'), false});
    m_values.clear();
    m_files.clear();
    bool onlyFiles = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (onlyFiles || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            m_files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        const bool isShort = !argument.startsWith(QLatin1String("--"));
        QString name = argument.mid(isShort ? 1 : 2);
        QString value;
        bool hasValue = false;
        // Only the first "=" splits: "--name=a=b" gives the value "a=b".
        const int equals = name.indexOf(QLatin1Char('='));
        if (!isShort && equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        const OptionSpec* option = find(options, name, isShort);
        if (!option) {
            *problem = QStringLiteral("unknown option %1").arg(argument);
            return false;
        }
        if (option->takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                *problem = QStringLiteral("option %1 needs a value").arg(argument);
                return false;
            }
            // Taken whatever it looks like, so "-o -5" stores "-5".
            value = arguments[++i];
        } else if (!option->takesValue && hasValue) {
            *problem = QStringLiteral("option --%1 takes no value").arg(name);
            return false;
        }
        // Stored under the long name for both spellings; a repeated option keeps its last value.
        m_values.insert(option->name, value);
    }
    return true;
}

bool Arguments::number(const QString& name, double* result, QString* problem) const
{
    bool ok = false;
    const double parsed = value(name).toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) {
        *problem = QStringLiteral("--%1 needs a number, not \"%2\"").arg(name, value(name));
        return false;
    }
    *result = parsed;
    return true;
}

bool Arguments::integer(const QString& name, int* result, QString* problem) const
{
    bool ok = false;
    // Also fails for numbers beyond the range of int.
    const int parsed = value(name).toInt(&ok);
    if (!ok) {
        *problem = QStringLiteral("--%1 needs a whole number, not \"%2\"").arg(name, value(name));
        return false;
    }
    *result = parsed;
    return true;
}
