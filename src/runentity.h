// The run managers keep one thread and one bar per run key, made on first use.
#ifndef TARVIK_RUNENTITY_H
#define TARVIK_RUNENTITY_H

#include "record/precondition.h"

#include <QtCore/QMap>
#include <QtCore/QString>

template <typename Entity>
Entity* runEntity(QMap<QString, Entity*>& map, const QString& key)
{
    auto it = map.find(key);
    if (it == map.end())
        it = map.insert(key, new Entity);
    Entity* entity = it.value();
    TARVIK_REFUSE_UNLESS(nullptr != entity, "nullptr != entity", nullptr);
    return entity;
}

#endif // TARVIK_RUNENTITY_H
