// The options and file arguments of one subcommand: "--name value", "--name=value", "-o value",
// flags without a value, and "--" before file names that begin with "-".
#ifndef TARVIK_TOOL_ARGUMENTS_H
#define TARVIK_TOOL_ARGUMENTS_H

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

struct OptionSpec {
    QString name;    // long name without "--"
    QChar shortName; // '\0' when none
    bool takesValue;
};

class Arguments
{
public:
    // "help" (-h) is always known. False, with the reason in *problem, for an unknown option or a
    // missing value.
    bool parse(const QStringList& arguments, const std::vector<OptionSpec>& options, QString* problem);

    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const { return m_values.value(name); }
    const QStringList& files() const { return m_files; }

    // The value of name as a number; false, with the reason in *problem, when it is none.
    bool number(const QString& name, double* result, QString* problem) const;
    bool integer(const QString& name, int* result, QString* problem) const;

private:
    QMap<QString, QString> m_values;
    QStringList m_files;
};

#endif // TARVIK_TOOL_ARGUMENTS_H
