#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

// One Firebird connection over TCP. Every statement runs in its own short transaction that ends before
// the call returns, so no snapshot is held between two operator commands.
class Conexao {
  public:
    explicit Conexao(const QString& nome);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // Server may be "host" or "host/port"; the password is the [FIREBIRD] Senha setting.
    void definir(const QString& servidor, const QString& banco);
    QString servidor() const { return m_servidor; }
    QString banco() const { return m_banco; }

    bool conectado() const;
    // Raises ErroSistema with a Portuguese text when the connection cannot be made.
    void conectar();
    // Same, reporting instead of raising.
    bool tentarConectar(QString* erro = nullptr);
    void desconectar();
    QSqlDatabase db() const;

    // A select whose rows are all read before the call returns. False on any failure.
    bool abrir(const QString& sql, QVector<QSqlRecord>* linhas, const QVariant& parametro = {});
    // A statement committed on its own. False on any failure, also when the outcome is unknown.
    bool executar(const QString& sql);
    QSqlError ultimoErro() const { return m_erro; }

    // After a failed statement: when the server went away, drop the dead connection and try to open a
    // new one, so that the next command works once the server is back.
    void verificarPerda();

    // Longest wait for the server's port before the client library is asked to connect.
    static void definirEsperaConexaoMs(int ms);

  private:
    bool portaResponde(QString* erro) const;
    // Clears the last error and connects if needed; a failure to connect becomes the last error.
    bool prepararComando();

    QString m_nome;
    QString m_servidor;
    QString m_banco;
    QSqlError m_erro;
};
