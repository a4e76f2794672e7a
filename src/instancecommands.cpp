// Codes 32 and 33 of operate(): one replay into several instances, each at its own size.
#include "tarvikrecordplugin.h"

#include "TarvikRecordPlugin_global.h"
#include "playrecordmanager.h"
#include "record/logging.h"
#include "record/precondition.h"

QVariant TarvikRecordPlugin::operateInstances(int schema, const QVariantList& args)
{
    QVariant result;
    TARVIK_REFUSE_UNLESS(nullptr != m_playRecordManager, "nullptr != m_playRecordManager", result);

    switch (schema) {
    case REGISTER_INSTANCE_PUSHCALLBACK: {
        result = false;
        TARVIK_REFUSE_UNLESS(args.size() == 3, "args.size () == 3", result);
        auto callback = reinterpret_cast<PushEventCallback>(args.at(0).value<void*>());
        const QString path = args.at(1).toString();
        bool isId = false;
        const int tarvikId = args.at(2).toInt(&isId);
        TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback", result);
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", result);
        TARVIK_REFUSE_UNLESS(isId, "instance id is an int", result);
        m_playRecordManager->registerInstanceCallback(callback, path, tarvikId);
        result = true;
        break;
    }
    case PLAY_RECORD_ON: {
        result = false;
        TARVIK_REFUSE_UNLESS(args.size() == 2, "args.size () == 2", result);
        const QString path = args.at(0).toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", result);
        TARVIK_REFUSE_UNLESS(args.at(1).type() == QVariant::List, "targets is a list", result);
        result = m_playRecordManager->playRecordOn(path, args.at(1).toList());
        break;
    }
    default:
        break;
    }
    return result;
}
