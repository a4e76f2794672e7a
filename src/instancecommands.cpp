// Codes 32 and 33 of operate(): one replay into several instances, each at its own size.
#include "tarvikrecordplugin.h"

#include "commandtable.h"
#include "TarvikRecordPlugin_global.h"
#include "playrecordmanager.h"
#include "record/logging.h"
#include "record/precondition.h"

// The handlers of the instance commands; both answer false when refused.
struct InstanceCommands {
    using Plugin = TarvikRecordPlugin;

    // The callback is stored for one pair of description path and instance id. All three arguments
    // are converted first and checked afterwards, so a refused call registers nothing.
    static QVariant registerInstancePushCallback(Plugin& plugin, const QVariantList& args)
    {
        auto callback = reinterpret_cast<PushEventCallback>(args.at(0).value<void*>());
        const QString path = args.at(1).toString();
        bool isId = false;
        // The flag decides, not the value: "7" gives 7 and passes, "abc" gives 0 with the flag
        // false and is refused, while a real id of 0 is accepted.
        const int tarvikId = args.at(2).toInt(&isId);
        TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback", false);
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", false);
        TARVIK_REFUSE_UNLESS(isId, "instance id is an int", false);
        plugin.m_playRecordManager->registerInstanceCallback(callback, path, tarvikId);
        return true;
    }

    static QVariant playRecordOn(Plugin& plugin, const QVariantList& args)
    {
        const QString path = args.at(0).toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", false);
        // The type must be exactly a QVariantList; a QStringList is refused although Qt could
        // convert it. The entries themselves are not looked at here.
        TARVIK_REFUSE_UNLESS(args.at(1).type() == QVariant::List, "targets is a list", false);
        return plugin.m_playRecordManager->playRecordOn(path, args.at(1).toList());
    }

    static constexpr CommandRow<Plugin> table[] = {
        takes<Plugin>(REGISTER_INSTANCE_PUSHCALLBACK, 3, "args.size () == 3", registerInstancePushCallback),
        takes<Plugin>(PLAY_RECORD_ON, 2, "args.size () == 2", playRecordOn),
    };
};

QVariant TarvikRecordPlugin::operateInstances(int schema, const QVariantList& args)
{
    TARVIK_REFUSE_UNLESS(nullptr != m_playRecordManager, "nullptr != m_playRecordManager", QVariant());
    // A wrong argument count answers false like the handlers' own refusals, while a code without a
    // row still answers an invalid QVariant.
    return dispatch(InstanceCommands::table, schema, *this, args, QVariant(false));
}
