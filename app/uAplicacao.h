#pragma once

#include <QApplication>

class Encerramento;

// The application-wide error handler: an error that a command does not trap is shown in a message
// box with its text, and the program goes on. It also logs the start and the end of the program and
// ends it cleanly on SIGTERM, SIGINT and SIGHUP.
class TAplicacao : public QApplication {
    Q_OBJECT
  public:
    TAplicacao(int& argc, char** argv);
    ~TAplicacao() override;
    bool notify(QObject* receptor, QEvent* evento) override;
    // Shows an error's text through the message service.
    static void mostrarErro(const QString& texto);
    // Takes the one-terminal lock of the Windows folder. False when another copy holds it or the lock cannot
    // be written: the operator has been told why (stderr, and a message box when there is a screen) and the
    // program must end.
    bool travarInstancia();
    Encerramento* encerramento() const { return m_encerramento; }

  private:
    Encerramento* m_encerramento = nullptr;
};
