// The desktop shell: programs start detached with the parameter as one argument in the given
// folder, bare names are found on PATH, and every refusal comes back as the shell's code.
#include "support/shellFakeProgram.h"
#include "system/shellQt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

// Catches what would go to the desktop's handlers.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened. An empty list shows that nothing was passed on to a
    // handler.
    QList<QUrl> opened;
public slots:
    // Called by its name, given as text to setUrlHandler, so it must stay a slot under this name;
    // a renamed one would still compile and catch nothing.
    void open(const QUrl& url) { opened << url; }
};

// A minimal Windows program: the "MZ" header pointing at a "PE" signature.
QByteArray WindowsProgram() {
    QByteArray data(128, '\0');
    data.replace(0, 2, "MZ");
    // The four bytes at 0x3C hold the offset of the PE signature, lowest byte first. 64 is where
    // the next line puts it, so the two numbers have to change together.
    qToLittleEndian<quint32>(64, data.data() + 0x3C);
    // The length is given because the signature contains zero bytes, at the first of which a plain
    // literal would end.
    data.replace(64, 4, QByteArray("PE\0\0", 4));
    return data;
}

// Its helpers are public because the refusal cases are functions outside the class and prepare
// their sandbox through them. Programs live in one temporary folder and their records in another,
// so a record never turns up among the files under test.
class ShellTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        ASSERT_TRUE(m_records.isValid());
        ASSERT_TRUE(QDir(m_sandbox.path()).mkpath(QStringLiteral("bin")));
        m_savedPath = qgetenv("PATH");
        // Only the sandbox's programs are found by name: no real paint program or wine.
        qputenv("PATH", QFile::encodeName(bin()));
        // Replaces the desktop's handlers for these two schemes for the whole process; without
        // this a test would open real windows.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    }

    void TearDown() override {
        // The handlers point at m_urls, which goes away with the test, so they have to be taken
        // back first.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        qputenv("PATH", m_savedPath);
    }

    QString path(const QString& name) const { return m_sandbox.filePath(name); }
    QString bin() const { return path(QStringLiteral("bin")); }
    QString record(const QString& name) const { return m_records.filePath(name); }

    QString makeFolder(const QString& name) {
        EXPECT_TRUE(QDir(m_sandbox.path()).mkpath(name)) << name.toStdString();
        // Gives the path with links resolved, because it is compared with the folder a program
        // reports, and the temporary folder may itself be reached through a link. The folder must
        // exist by then, as canonicalPath is empty for a missing one.
        return QDir(path(name)).canonicalPath();
    }

    // A fake program at `file` recording into the record file of the same name.
    QString makeProgram(const QString& file, bool executable = true) {
        // The record is named after the program's file name alone, so two programs of the same
        // name in different folders would write to the same record.
        FakeProgram::write(file, record(QFileInfo(file).fileName()), executable);
        return file;
    }

    void makeFile(const QString& file, const QByteArray& content,
                  QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(content);
        out.close();
        // Set only after writing, since some callers want a file that its owner may not write or
        // may not read.
        ASSERT_TRUE(out.setPermissions(permissions));
    }

    std::optional<FakeProgram::Run> runOf(const QString& programName) const {
        // Programs start detached, so open returns before they have written anything. Waiting for
        // the record is the only way to see the run; an empty result means that none was seen.
        return FakeProgram::waitFor(record(programName));
    }

    QtShell shell;
    UrlRecorder m_urls;

private:
    QTemporaryDir m_sandbox;
    QTemporaryDir m_records;
    QByteArray m_savedPath;
};

// Texts that a command interpreter, an argument splitter or an 8-bit code page would change.
const char* const HostileParameters[] = {
    "/photos/two  spaces and a trailing one .jpg",
    " leading space",
    "it's \"quoted\" \\\"escaped\\\"",
    "a;b & c | d > e",
    "$(touch pwned) `touch pwned` ${HOME}",
    "line\nbreak.jpg",
    "tab\there",
    "Снимок экрана ёЁ.jpg",
    "日本語 😀 ✓ ½.jpg",
    "*.jpg ?",
    "-starts with a dash",
    "%1 %s %n",
};

class ShellParameter : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellParameter, ReachesTheProgramAsOneUnchangedArgumentInTheWorkingFolder) {
    const QString parameter = QString::fromUtf8(GetParam());
    // The folder name has spaces, shell characters and a Cyrillic letter, so the working folder is
    // put to the same trial as the parameter.
    const QString folder = makeFolder(QStringLiteral("work dir ;$(x) Ж"));
    const QString program = makeProgram(path(QStringLiteral("viewer")));

    // Results above ShellLastError mean success and all refusals lie at or below it, so the test
    // asks for a range and not for one number.
    EXPECT_GT(shell.open(nullptr, program, parameter, folder, SW_SHOWMAXIMIZED), ShellLastError);

    const auto run = runOf(QStringLiteral("viewer"));
    ASSERT_TRUE(run) << "the program did not run";
    // The list has exactly one entry: for "a;b & c | d > e" a split at the spaces would give
    // several, and an interpreter would act on the signs.
    EXPECT_EQ(run->arguments, QStringList{parameter});
    EXPECT_EQ(run->folder, folder);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
    EXPECT_TRUE(m_urls.opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Hostile, ShellParameter, ::testing::ValuesIn(HostileParameters));

TEST_F(ShellTest, EmptyParameterStartsWithoutArgumentsInTheCurrentFolderByDefault) {
    const QString program = makeProgram(path(QStringLiteral("viewer")));

    EXPECT_GT(shell.open(nullptr, program, QString(), QString(), SW_HIDE), ShellLastError);

    const auto run = runOf(QStringLiteral("viewer"));
    ASSERT_TRUE(run) << "the program did not run";
    // An empty parameter must vanish altogether; one empty argument would make a viewer look for a
    // file without a name.
    EXPECT_TRUE(run->arguments.isEmpty()) << run->arguments.join('|').toStdString();
    EXPECT_EQ(run->folder, QDir::current().canonicalPath());
}

// One way to be refused, with the exact code it must give, since callers can tell the reasons
// apart only by that code.
struct RefusalCase {
    const char* what;
    ShellResult expected;
    // Prepares the sandbox; gives the program and the working folder to ask for.
    std::function<std::pair<QString, QString>(ShellTest&)> prepare;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.what;
}

class ShellRefusal : public ShellTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ShellRefusal, GivesTheShellsCodeAndStartsNothing) {
    // The case works on this very test object, after SetUp, so PATH already holds nothing but the
    // empty bin folder.
    const auto [program, folder] = GetParam().prepare(*this);
    EXPECT_EQ(shell.open(nullptr, program, QStringLiteral("a.jpg"), folder, SW_SHOWMAXIMIZED),
              GetParam().expected);
    EXPECT_TRUE(m_urls.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("viewer"))));
}

// The order of the checks shows in the codes: a missing folder differs from a missing file, and a
// file that exists may still lack the right to run or be of no known format.
const RefusalCase RefusalCases[] = {
    {"empty program text", SE_ERR_FNF,
     [](ShellTest&) {
         return std::pair<QString, QString>();
     }},
    {"missing file in an existing folder", SE_ERR_FNF,
     [](ShellTest& s) {
         // The sandbox itself exists, so only the file is missing. The next case asks below
         // no/such, which does not exist, and so gets the path code instead.
         return std::pair(s.path(QStringLiteral("nothing.exe")), QString());
     }},
    {"file in a missing folder", SE_ERR_PNF,
     [](ShellTest& s) {
         return std::pair(s.path(QStringLiteral("no/such/viewer")), QString());
     }},
    {"bare name found nowhere on PATH", SE_ERR_FNF,
     [](ShellTest&) {
         return std::pair(QStringLiteral("viewer.exe"), QString());
     }},
    {"paint program asked for with none installed", SE_ERR_FNF,
     [](ShellTest&) {
         return std::pair(QStringLiteral("mspaint.exe"), QString());
     }},
    {"missing working folder", SE_ERR_PNF,
     [](ShellTest& s) {
         // The program is there and may run, so the missing working folder is the only reason left
         // to refuse.
         return std::pair(s.makeProgram(s.path(QStringLiteral("viewer"))),
                          s.path(QStringLiteral("gone")));
     }},
    {"program without permission to run", SE_ERR_ACCESSDENIED,
     [](ShellTest& s) {
         return std::pair(s.makeProgram(s.path(QStringLiteral("viewer")), false), QString());
     }},
    {"file named as a program that is none", SE_ERR_BADFORMAT,
     [](ShellTest& s) {
         const QString file = s.path(QStringLiteral("i_view32.exe"));
         // The file has the right to run and a program's name, so the refusal rests on its content
         // alone.
         s.makeFile(file, "just text, no program\n",
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         return std::pair(file, QString());
     }},
    {"Windows program without wine", SE_ERR_BADFORMAT,
     [](ShellTest& s) {
         const QString file = s.path(QStringLiteral("i_view32.exe"));
         // The content is a proper header this time; it is refused because no wine is in the
         // sandbox's bin folder.
         s.makeFile(file, WindowsProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         return std::pair(file, QString());
     }},
    {"script whose interpreter is missing", SE_ERR_BADFORMAT,
     [](ShellTest& s) {
         const QString file = s.path(QStringLiteral("viewer"));
         // The system reports a missing interpreter with the same error as a missing file. The
         // script itself exists, though, so the answer must be about its format.
         s.makeFile(file, "#!/no/such/interpreter\n",
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         return std::pair(file, QString());
     }},
};

INSTANTIATE_TEST_SUITE_P(Codes, ShellRefusal, ::testing::ValuesIn(RefusalCases));

TEST_F(ShellTest, UnreadableFileIsAccessDenied) {
    // Root may read files whatever their rights, so the refusal could not come about.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString file = path(QStringLiteral("i_view32.exe"));
    // Without the right to read, the header cannot be looked at, so the file's kind stays unknown.
    // The refusal must name the access and not the format.
    makeFile(file, WindowsProgram(), QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(shell.open(nullptr, file, QString(), QString(), SW_SHOW), SE_ERR_ACCESSDENIED);
}

TEST_F(ShellTest, BareNameIsFoundOnPathAsGivenAndWithoutExe) {
    makeProgram(bin() + QStringLiteral("/viewer"));

    // The program on PATH is called viewer. The first name matches as it is, the other two only
    // after their ending is dropped, in either case of letters.
    for (const char* name : {"viewer", "viewer.exe", "viewer.EXE"}) {
        SCOPED_TRACE(name);
        // All three names start the same program and share its record; a record left from the
        // round before would pass for the new run.
        QFile::remove(record(QStringLiteral("viewer")));
        EXPECT_GT(shell.open(nullptr, QString::fromLatin1(name), QStringLiteral("a b.jpg"),
                             QString(), SW_SHOWMAXIMIZED),
                  ShellLastError);
        const auto run = runOf(QStringLiteral("viewer"));
        ASSERT_TRUE(run) << "the program did not run";
        EXPECT_EQ(run->arguments, QStringList{QStringLiteral("a b.jpg")});
    }
}

TEST_F(ShellTest, CurrentFolderIsNotSearchedForABareName) {
    const QString folder = makeFolder(QStringLiteral("cwd"));
    makeProgram(folder + QStringLiteral("/viewer"));
    const QString saved = QDir::currentPath();
    // The folder with the program is both the process's current folder and the working folder
    // asked for, so neither may serve as a place to search.
    ASSERT_TRUE(QDir::setCurrent(folder));
    const ShellResult result =
        shell.open(nullptr, QStringLiteral("viewer"), QString(), folder, SW_SHOW);
    // The result is kept and the folder restored before anything is checked, as the current folder
    // belongs to the whole process and this one is deleted with the sandbox.
    QDir::setCurrent(saved);
    EXPECT_EQ(result, SE_ERR_FNF);
}

TEST_F(ShellTest, PaintIsTheFirstInstalledOfTheDesktopsPaintPrograms) {
    // Both programs are installed, and pinta must win whatever the order of creation or of the
    // alphabet, so the preference comes from the shell's own list.
    makeProgram(bin() + QStringLiteral("/gimp"));
    makeProgram(bin() + QStringLiteral("/pinta"));

    EXPECT_GT(shell.open(nullptr, QStringLiteral("mspaint.exe"), QStringLiteral("/p/a.jpg"),
                         QString(), SW_SHOWMAXIMIZED),
              ShellLastError);
    const auto pinta = runOf(QStringLiteral("pinta"));
    ASSERT_TRUE(pinta) << "pinta did not run";
    EXPECT_EQ(pinta->arguments, QStringList{QStringLiteral("/p/a.jpg")});
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("gimp"))));

    // Installed between two calls, it is preferred over pinta at once, so the choice has to be
    // made anew each time. The other spelling of the name shows that its case does not matter.
    makeProgram(bin() + QStringLiteral("/kolourpaint"));
    EXPECT_GT(shell.open(nullptr, QStringLiteral("MSPaint.EXE"), QStringLiteral("/p/b.jpg"),
                         QString(), SW_SHOWMAXIMIZED),
              ShellLastError);
    const auto kolourpaint = runOf(QStringLiteral("kolourpaint"));
    ASSERT_TRUE(kolourpaint) << "kolourpaint did not run";
    EXPECT_EQ(kolourpaint->arguments, QStringList{QStringLiteral("/p/b.jpg")});
}

TEST_F(ShellTest, WindowsProgramStartsThroughWineWithTheFileOnWinesDrive) {
    makeProgram(bin() + QStringLiteral("/wine"));
    const QString folder = makeFolder(QStringLiteral("iv"));
    const QString program = folder + QStringLiteral("/i_view32.exe");
    // The file has no right to run, unlike in the refusal cases: wine is what gets started, and it
    // only reads the file.
    makeFile(program, WindowsProgram(), QFile::ReadOwner | QFile::WriteOwner);

    // An absolute path is rewritten for wine's Z drive, so /photos/a b;c.jpg becomes Z:\photos\a
    // b;c.jpg. A relative name stays as it is, and an empty parameter adds no argument. The
    // program's own path is passed in its Unix form.
    const struct {
        const char* parameter;
        QStringList expected;
    } cases[] = {
        {"/photos/a b;c.jpg", {program, QStringLiteral("Z:\\photos\\a b;c.jpg")}},
        {"relative name.jpg", {program, QStringLiteral("relative name.jpg")}},
        {"", {program}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        QFile::remove(record(QStringLiteral("wine")));
        EXPECT_GT(
            shell.open(nullptr, program, QString::fromUtf8(c.parameter), folder, SW_SHOWMAXIMIZED),
            ShellLastError);
        const auto run = runOf(QStringLiteral("wine"));
        ASSERT_TRUE(run) << "wine did not run";
        EXPECT_EQ(run->arguments, c.expected);
        EXPECT_EQ(run->folder, folder);
    }
}

TEST_F(ShellTest, DocumentsFoldersAndWebAddressesGoToTheirHandlers) {
    const QString photo = path(QStringLiteral("photo 1.jpg"));
    makeFile(photo, "not really a photo");
    // Execution rights alone do not make a program of a document.
    const QString marked = path(QStringLiteral("marked.jpg"));
    // The file may be run, but neither its name nor its content is a program's, so it has to reach
    // the handler like the plain photo.
    makeFile(marked, "\xff\xd8\xff", QFile::ReadOwner | QFile::ExeOwner);
    const QString folder = makeFolder(QStringLiteral("a folder"));
    const QString address = QStringLiteral("https://example.org/a%20b?x=1&y=2");

    for (const QString& document : {photo, marked, folder, address})
        EXPECT_GT(shell.open(nullptr, document, QStringLiteral("ignored"), QString(), SW_SHOW),
                  ShellLastError)
            << document.toStdString();

    // Compared in the order of the calls, and with the parameter left out of each address. The web
    // address keeps its %20 as given; encoding it a second time would make %2520 of it.
    const QList<QUrl> expected{QUrl::fromLocalFile(photo), QUrl::fromLocalFile(marked),
                               QUrl::fromLocalFile(folder), QUrl(address)};
    EXPECT_EQ(m_urls.opened, expected);
}

} // namespace

#include "shellTest.moc"
