// The weighing screen, the station's main window.
#pragma once

#include <QWidget>

namespace station {

class Tfrmpesagem : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmpesagem(QWidget* parent = nullptr);

    // Creation handler; runs once, after the global `frmpesagem` points here.
    void FormCreate();
};

}  // namespace station
