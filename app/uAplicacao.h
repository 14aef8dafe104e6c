#pragma once

#include <QApplication>

// The application-wide error handler: an error that a command does not trap is shown in a message
// box with its text, and the program goes on.
class TAplicacao : public QApplication {
    Q_OBJECT
public:
    TAplicacao(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
    // Shows an error's text through the message service.
    static void mostrarErro(const QString& texto);
};
