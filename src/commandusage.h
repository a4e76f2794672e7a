// What each operate() code is called and takes, as refusal lines name it.
#ifndef TARVIK_COMMANDUSAGE_H
#define TARVIK_COMMANDUSAGE_H

// "NAME (code) takes [...]" for a command code, or nullptr for a code without a command.
const char* commandUsage(int schema);

#endif // TARVIK_COMMANDUSAGE_H
