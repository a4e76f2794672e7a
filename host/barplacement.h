// Keeps the plugin's floating bars over the instance screen: each bar is placed at the top of the
// canvas when it shows itself and follows the window. The bars stay top-level windows of the
// plugin, which deletes them when their run ends; they are only watched here.
#ifndef TARVIK_HOST_BARPLACEMENT_H
#define TARVIK_HOST_BARPLACEMENT_H

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVector>

class QWidget;

class BarPlacement : public QObject
{
    Q_OBJECT
public:
    explicit BarPlacement(QWidget* canvas, QObject* parent = nullptr);

    void add(QWidget* bar);
    void placeAll();
    // The bars that are on screen now, for pictures of the window.
    QVector<QWidget*> visibleBars() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* bar, int index);

    QWidget* m_canvas;
    QVector<QPointer<QWidget>> m_bars;
};

#endif // TARVIK_HOST_BARPLACEMENT_H
