// ipvideoconfig [--board] [COMMAND]
//
// The IP video dialog on its own. Without a command it shows the dialog:
// stand-alone on the configuration store (Accept and Cancel end the run), or
// with --board embedded on the simulated board's IP back end. A command runs
// the dialog's own operation without showing it, offscreen:
//   load FILE                    "Load File" with the chooser answering FILE
//   save FILE                    "Save File" with the chooser answering FILE
//   element FILE video|audio|anc the element's SDP files
//   intake CH rx|tx FILE         FILE's bytes to onSendSdp (through the
//                                meta-object, as an NMOS node would); waits
//                                for the change notification
//   accept                       "Accept"
//   grab PNG                     a picture of the dialog
// Every modal box is answered at once and printed as "box: TEXT". The store
// is saved at exit, as the program's shutdown does.
#include "ipclocktext.h"
#include "ipseams.h"
#include "ipvideoconfig.h"

#include <boardgateway.h>
#include <felmar.h>
#include <viremoresources.h>
#include <zivereraz.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: ipvideoconfig [--board] [load FILE | save FILE | element FILE video|audio|anc |"
                         " intake CH rx|tx FILE | accept | grab PNG]\n");
    return 2;
}

void answerBoxesAtOnce(const QString &chosenFile)
{
    IpSeams &s = ipSeams();
    s.runModal = [](QDialog *dialog) {
        QString text;
        for (const QTextEdit *edit : dialog->findChildren<QTextEdit *>())
            text += edit->toPlainText();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            text += label->text();
        text.replace("\n", "\\n");
        std::printf("box: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return int(QDialog::Accepted);
    };
    s.saveFileName = [chosenFile](QWidget *, const QString &, const QString &, const QString &) { return chosenFile; };
    s.openFileName = s.saveFileName;
}

int runIntake(QIPVideoConfig &dialog, int channel, bool send, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > QIPVideoConfig::kMaxSdpBytes) {
        std::fprintf(stderr, "ipvideoconfig: cannot read %s\n", path.toUtf8().constData());
        return 1;
    }
    const QByteArray bytes = file.readAll();
    void *buffer = std::malloc(size_t(std::max(1, bytes.size())));
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    QMetaObject::invokeMethod(&dialog, "onSendSdp", Q_ARG(void *, buffer), Q_ARG(int, bytes.size()),
                              Q_ARG(int, channel), Q_ARG(bool, send));
    // The notification follows 100 ms after the intake.
    QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    qApp->exec();
    std::printf("event: %s\n", ipclock::nmosEventName(channel, send).constData());
    return 0;
}

// Pictures of the dialog, its "NMOS Config" sub-dialog and its "Error List"
// as the error check fills it: PNG, PNG_nmos.png and PNG_errors.png.
int grabAll(QApplication &app, QIPVideoConfig &dialog, const QString &png)
{
    const QString stem = png.endsWith(".png") ? png.left(png.size() - 4) : png;
    dialog.show();
    app.processEvents();
    bool ok = dialog.grab().save(png);
    dialog.onShowNmosCfg();
    app.processEvents();
    ok = dialog.nmosDialog->grab().save(stem + "_nmos.png") && ok;
    dialog.nmosDialog->hide();
    ipSeams().runModal = [&](QDialog *box) {
        box->show();
        app.processEvents();
        ok = box->grab().save(stem + "_errors.png") && ok;
        box->hide();
        return int(QDialog::Accepted);
    };
    const bool override = dialog.overrideNmosBox->isChecked();
    dialog.overrideNmosBox->blockSignals(true);
    dialog.overrideNmosBox->setChecked(true);
    dialog.checkErrors();
    dialog.overrideNmosBox->setChecked(override);
    dialog.overrideNmosBox->blockSignals(false);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool board = !args.isEmpty() && args.first() == "--board";
    if (board)
        args.removeFirst();
    const QString command = args.value(0);
    // Commands run without a display unless one is there to draw on.
    if (!command.isEmpty() && !getenv("DISPLAY") && !getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    initViremoResources();

    if (board) {
        avSetActiveBoard(1);
        g_dChanInt = avOpen(1, 0xFFFF, 0, "", 0, 0, 0);
    }
    int rc = 0;
    {
        answerBoxesAtOnce(args.value(1));
        std::unique_ptr<QIPVideoConfig> owner =
            board ? std::make_unique<QIPVideoConfig>(nullptr) : std::make_unique<QIPVideoConfig>(true, nullptr);
        QIPVideoConfig &dialog = *owner;
        if (command.isEmpty()) {
            dialog.show();
            rc = board ? dialog.exec() : app.exec();
        } else if (command == "load" && args.size() == 2) {
            dialog.load();
        } else if (command == "save" && args.size() == 2) {
            dialog.save();
        } else if (command == "element" && args.size() == 3) {
            QRadioButton *kind = args[2] == "audio" ? dialog.audioRadio
                                 : args[2] == "anc" ? dialog.ancRadio
                                                    : dialog.videoRadio;
            kind->setChecked(true);
            dialog.saveElement();
        } else if (command == "intake" && args.size() == 4) {
            rc = runIntake(dialog, args[1].toInt(), args[2] == "tx", args[3]);
        } else if (command == "accept" && args.size() == 1) {
            dialog.ok();
        } else if (command == "grab" && args.size() == 2) {
            rc = grabAll(app, dialog, args[1]);
        } else {
            rc = usage();
        }
    }
    if (g_dChanInt)
        avClose(&g_dChanInt);
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    kvCFGClose(KVCFG_SHARED, 1);
    return rc;
}
