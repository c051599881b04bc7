#ifndef CUSTDETECTIONLABEL_H
#define CUSTDETECTIONLABEL_H

#include <QColor>
#include <QLabel>

class CustDetectionLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CustDetectionLabel(QFrame *parent = nullptr);

signals:
    void mouseEnterWidget();
    void mouseLeaveWidget();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The one colour of a pixmap that has no other, or an invalid colour.
    QColor flatColour();

    qint64 m_flatKey = 0;
    QColor m_flat;
};

#endif // CUSTDETECTIONLABEL_H
