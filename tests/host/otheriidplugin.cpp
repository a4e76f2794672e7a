// A well-formed Qt plugin for an interface that is not ours; a host must not accept it.
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

class OtherInterface
{
public:
    virtual ~OtherInterface() = default;
    virtual int answer() const = 0;
};

#define OtherInterface_iid "org.example.other.interface"
Q_DECLARE_INTERFACE(OtherInterface, OtherInterface_iid)

class OtherPlugin : public QObject, public OtherInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.other.interface")
    Q_INTERFACES(OtherInterface)

public:
    int answer() const override { return 42; }
};

#include "otheriidplugin.moc"
