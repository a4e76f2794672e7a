// The record list as a host meets it, beside the floor: a QListView with a model over the same
// records. For 100, 1,000, 5,000 and 10,000 records (half of each of two apps), each in a fresh
// process and in a shuffled order:
//   widget_ms        widget(RECORD_VIEW) (the floor: scanning the records into a model and a view)
//   painted_ms       shown until painted
//   refresh_ms       an app switch to the app in front already (nothing new, nothing to show)
//   switch_ms        the other app comes to the front, until painted
//   add_one_ms       one finished record handed to the list, until painted
//   kib_per_entry    resident memory from before widget() to painted, per record
//   teardown_ms      deleting the list
// "Until painted" ends at the first paint of the update. The records are older than the record
// scan's settle time when measuring starts, as stored records are.
// Rows ours_per_floor are the ratios within the run; list.growth gives the exponent of each
// figure over the record counts (1 is linear).
//
//   bench_host_list [--counts 100,1000] [--child-seconds S]
//                                           the parent, which starts the children and stops
//                                           one that runs longer than S (600 by default)
//   bench_host_list --child ours|floor N [switch]
//                                           one measurement (the app switch alone with "switch")
#include "hostbench.h"
#include "interface.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtCore/QSet>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QThread>
#include <QtWidgets/QListView>

#include <map>
#include <memory>
#include <sys/stat.h>
#include <random>

using namespace HostBench;

namespace {

const char* const metrics[] = {"widget_ms",  "painted_ms",    "refresh_ms", "switch_ms",
                               "add_one_ms", "kib_per_entry", "teardown_ms"};

struct Summary {
    QString path;
    QString name;
    QString dateTime;
    QString package;
    int width = 0;
    int height = 0;
};

// What the record list reads of each description, read the same way.
bool readSummary(const QString& path, Summary* summary)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (o.isEmpty() || !QFileInfo::exists(o.value(keyFileName).toString()))
        return false;
    summary->path = path;
    summary->dateTime = o.value(keyDataTime).toString();
    summary->package = o.value(keyPackageName).toString();
    summary->width = o.value(keyWidth).toInt();
    summary->height = o.value(keyHeight).toInt();
    const QString display = o.value(QStringLiteral("displayName")).toString();
    summary->name = display.isEmpty() ? o.value(keyName).toString() : display;
    return true;
}

qint64 modifiedNs(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Newest first by stat(): QDir::Time converts every time to a local QDateTime while it sorts.
QVector<Summary> scan()
{
    const QString directory = recordDirectory();
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.config")},
                                                        QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<std::pair<qint64, QString>> listed;
    for (const QString& name : names)
        listed.emplace_back(modifiedNs(directory + name), name);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QVector<Summary> found;
    for (const auto& entry : listed) {
        Summary s;
        if (readSummary(directory + entry.second, &s))
            found.append(s);
    }
    return found;
}

class RecordModel : public QAbstractListModel
{
public:
    enum {
        PackageRole = Qt::UserRole + 1
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_records.size();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Summary& s = m_records.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("%1\n%2  %3*%4").arg(s.name, s.dateTime).arg(s.width).arg(s.height);
        case Qt::SizeHintRole:
            return QSize(410, 68);
        case PackageRole:
            return s.package;
        default:
            return QVariant();
        }
    }
    // Records not listed yet go on top, as the list does it.
    void addNew(const QVector<Summary>& scanned)
    {
        for (const Summary& s : scanned) {
            if (m_paths.contains(s.path))
                continue;
            beginInsertRows(QModelIndex(), 0, 0);
            m_records.prepend(s);
            m_paths.insert(s.path);
            endInsertRows();
        }
    }

private:
    QVector<Summary> m_records;
    QSet<QString> m_paths;
};

// The two lists behind the same steps a host takes.
class ListUnderTest
{
public:
    virtual ~ListUnderTest() = default;
    virtual QWidget* build() = 0;
    virtual void setPackage(const QString& package) = 0;
    virtual void addFinished(const QString& path) = 0;
    virtual void teardown() = 0;
};

class FloorList : public ListUnderTest
{
public:
    QWidget* build() override
    {
        m_model.reset(new RecordModel);
        m_model->addNew(scan());
        m_filter.reset(new QSortFilterProxyModel);
        m_filter->setSourceModel(m_model.get());
        m_filter->setFilterRole(RecordModel::PackageRole);
        m_view.reset(new QListView);
        m_view->setUniformItemSizes(true);
        m_view->setFixedWidth(428);
        m_view->setModel(m_filter.get());
        return m_view.get();
    }
    void setPackage(const QString& package) override
    {
        m_model->addNew(scan());
        m_filter->setFilterFixedString(package);
    }
    void addFinished(const QString& path) override
    {
        Summary s;
        if (readSummary(path, &s))
            m_model->addNew({s});
    }
    void teardown() override
    {
        m_view.reset();
        m_filter.reset();
        m_model.reset();
    }

private:
    std::unique_ptr<RecordModel> m_model;
    std::unique_ptr<QSortFilterProxyModel> m_filter;
    std::unique_ptr<QListView> m_view;
};

// Ours, through the plugin interface only; the list is deleted the way a host deletes a widget.
class PluginList : public ListUnderTest
{
public:
    PluginList()
        : m_loader(QStringLiteral(TARVIK_PLUGIN_FILE))
    {
        m_plugin = qobject_cast<TarvikPluginInterface*>(m_loader.instance());
        if (!m_plugin) {
            std::fprintf(stderr, "cannot load the plugin: %s\n", qPrintable(m_loader.errorString()));
            std::exit(1);
        }
        m_plugin->init();
    }
    ~PluginList() override { m_plugin->stop(); }
    QWidget* build() override
    {
        m_view = m_plugin->widget(RECORD_VIEW);
        m_plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&m_mainWindow)});
        return m_view;
    }
    void setPackage(const QString& package) override { m_plugin->operate(SET_APP_PACKAGE, {package, 1, 0}); }
    // As a finished capture hands its record to the list.
    void addFinished(const QString& path) override
    {
        QMetaObject::invokeMethod(m_view, "slotFinishedRecord", Qt::DirectConnection, Q_ARG(QString, path));
    }
    void teardown() override
    {
        delete m_view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    QPluginLoader m_loader;
    TarvikPluginInterface* m_plugin = nullptr;
    QWidget m_mainWindow;
    QWidget* m_view = nullptr;
};

// The app switch runs in a process of its own: over a long list it may outlast the limit, and
// the other figures must not go with it.
void measure(ListUnderTest* list, const QString& prefix, int count, bool switchOnly)
{
    const long rss0 = statusField("VmRSS");
    QElapsedTimer timer;
    timer.start();
    QWidget* view = list->build();
    const double built = msSince(timer);

    PaintWatch paints(view);
    timer.restart();
    view->show();
    paints.waitForPaint(30000, &timer);
    const double painted = paints.paintedAtMs();
    const double kib = double(statusField("VmRSS") - rss0) / std::max(count, 1);

    // The host brings app A to the front, then tells the list again: the second finds nothing.
    list->setPackage(packageA());
    paints.waitForPaint(2000);
    if (switchOnly) {
        timer.restart();
        list->setPackage(packageB());
        paints.waitForPaint(30000, &timer);
        figure(prefix + QStringLiteral("switch_ms"), paints.paintedAtMs(), "ms");
        return;
    }
    figure(prefix + QStringLiteral("widget_ms"), built, "ms");
    figure(prefix + QStringLiteral("painted_ms"), painted, "ms");
    figure(prefix + QStringLiteral("kib_per_entry"), kib, "KiB");

    timer.restart();
    list->setPackage(packageA());
    QCoreApplication::processEvents();
    figure(prefix + QStringLiteral("refresh_ms"), msSince(timer), "ms");

    const QString added = writeRecord(QStringLiteral("Added操作录制"), true);
    exitUnlessWritten(!added.isEmpty(), QStringLiteral("Added操作录制"));
    timer.restart();
    list->addFinished(added);
    paints.waitForPaint(30000, &timer);
    figure(prefix + QStringLiteral("add_one_ms"), paints.paintedAtMs(), "ms");

    timer.restart();
    list->teardown();
    figure(prefix + QStringLiteral("teardown_ms"), msSince(timer), "ms");
}

int child(const QString& which, int count, bool switchOnly)
{
    fillRecordDirectory(count);
    // Stored records are older than the record scan's settle time, as a user's are: records
    // written a moment ago are read again by every scan.
    QThread::msleep(3100);
    std::unique_ptr<ListUnderTest> list;
    if (which == QLatin1String("ours"))
        list.reset(new PluginList);
    else
        list.reset(new FloorList);
    measure(list.get(), QStringLiteral("list.n%1.%2.").arg(count).arg(which), count, switchOnly);
    list.reset();
    QDir(recordDirectory()).removeRecursively();
    return 0;
}

int parent(const QVector<int>& counts, int childSeconds)
{
    struct Run {
        QString which;
        int count;
        bool switchOnly;
    };
    std::vector<Run> runs;
    for (int count : counts)
        for (const char* which : {"ours", "floor"})
            for (bool switchOnly : {false, true})
                runs.push_back({QLatin1String(which), count, switchOnly});
    std::mt19937 random(std::random_device{}());
    std::shuffle(runs.begin(), runs.end(), random);

    std::map<QString, double> values;
    for (const Run& run : runs) {
        QStringList arguments = {QStringLiteral("--child"), run.which, QString::number(run.count)};
        if (run.switchOnly)
            arguments << QStringLiteral("switch");
        bool stopped = false;
        for (const ChildFigure& f : runChild(arguments, childSeconds, &stopped))
            values[f.name] = f.value;
        if (stopped) {
            const QString what = run.switchOnly ? QStringLiteral("switch_stopped_after_ms")
                                                : QStringLiteral("stopped_after_ms");
            values[QStringLiteral("list.n%1.%2.%3").arg(run.count).arg(run.which, what)] = childSeconds * 1000.0;
        }
    }
    // The figures in one order, whatever order the children ran in.
    const char* const shown[] = {"widget_ms",   "widget_ms_per_entry",     "painted_ms", "refresh_ms",
                                 "switch_ms",   "switch_stopped_after_ms", "add_one_ms", "kib_per_entry",
                                 "teardown_ms", "stopped_after_ms"};
    for (int count : counts) {
        for (const char* which : {"ours", "floor"}) {
            const QString row = QStringLiteral("list.n%1.%2.").arg(count).arg(QLatin1String(which));
            const auto widget = values.find(row + QStringLiteral("widget_ms"));
            if (widget != values.end())
                values[row + QStringLiteral("widget_ms_per_entry")] = widget->second / count;
            for (const char* metric : shown) {
                const auto it = values.find(row + QLatin1String(metric));
                if (it != values.end())
                    figure(it->first, it->second,
                           QLatin1String(metric) == QLatin1String("kib_per_entry") ? "KiB" : "ms");
            }
        }
    }
    // A figure a child did not print (it was stopped) yields no ratio and no exponent.
    auto value = [&values](const QString& name, double* out) {
        const auto it = values.find(name);
        if (it == values.end())
            return false;
        *out = it->second;
        return true;
    };
    for (int count : counts) {
        const QString table = QStringLiteral("list.n%1.").arg(count);
        for (const char* metric : metrics) {
            double ours = 0, floor = 0;
            if (value(table + QStringLiteral("ours.") + QLatin1String(metric), &ours)
                && value(table + QStringLiteral("floor.") + QLatin1String(metric), &floor) && floor > 0)
                figure(table + QStringLiteral("ours_per_floor.") + QLatin1String(metric), ours / floor, "x");
        }
    }
    for (const char* which : {"ours", "floor"}) {
        for (const char* metric : metrics) {
            if (QLatin1String(metric) == QLatin1String("kib_per_entry"))
                continue;
            std::vector<double> x, y;
            for (int count : counts) {
                double v = 0;
                if (value(QStringLiteral("list.n%1.%2.%3").arg(count).arg(QLatin1String(which), QLatin1String(metric)),
                          &v)) {
                    x.push_back(count);
                    y.push_back(v);
                }
            }
            QString name = QLatin1String(metric);
            name.chop(3); // "_ms"
            if (x.size() >= 2)
                figure(QStringLiteral("list.growth.%1.%2").arg(QLatin1String(which), name), growthExponent(x, y), "");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    prepareEnvironment(home);
    QApplication app(argc, argv);
    qInstallMessageHandler(discardMessages);

    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2), args.at(3).toInt(), args.value(4) == QLatin1String("switch"));
    QVector<int> counts = {100, 1000, 5000, 10000};
    int childSeconds = 600;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--counts")) {
            counts.clear();
            for (const QString& c : args.at(i + 1).split(QLatin1Char(',')))
                counts.append(c.toInt());
        } else if (args.at(i) == QLatin1String("--child-seconds")) {
            childSeconds = std::max(1, args.at(i + 1).toInt());
        }
    }
    return parent(counts, childSeconds);
}
