/*
 * Turns the arguments after the program's name into a PosterRequest in one pass. Each argument is
 * either the picture or an option. An option is looked up in the Options table, and its Apply
 * function reads the value with one of the Read helpers and sets one field of the request. A
 * helper that rejects a value throws BadValue, which Parse catches and turns into a message that
 * names the option. Once every argument is read, ConflictOf checks the combinations, unless --help
 * or --version was asked for.
 */
#include "CommandLine.h"

#include <QRegularExpression>
#include <QSizeF>

namespace {

// A value an option cannot take; the parser names the option in front of the reason.
struct BadValue {
    // Already translated; Parse puts the option's name and a colon in front of it.
    QString Reason;
};

// Digits with an optional fraction, or a fraction alone: 12, 12., 12.5 and .5 match, while a sign,
// an exponent or a decimal comma do not. It is capture group 1 in the patterns below, so whatever
// follows it is group 2.
const QString NumberPattern = QStringLiteral("(\\d+(?:\\.\\d*)?|\\.\\d+)");

// Only these four lowercase names count; an empty or unknown name gives nullopt, which each caller
// turns into its own message.
std::optional<LengthUnit> UnitNamed(const QString& name) {
    if (name == u"cm") return LengthUnit::Centimetres;
    if (name == u"mm") return LengthUnit::Millimetres;
    if (name == u"in") return LengthUnit::Inches;
    if (name == u"dots") return LengthUnit::Dots;
    return std::nullopt;
}

// The unit is required and must be lowercase, because the pattern only allows a-z after the
// number. So 84.1cm passes, 84.1 fails with the missing-unit message, and 84.1CM fails to match at
// all. The number is kept as text.
TypedLength ReadLength(const QString& value) {
    static const QRegularExpression pattern(u'^' + NumberPattern + QStringLiteral("([a-z]*)$"));
    const QRegularExpressionMatch match = pattern.match(value.trimmed());
    if (!match.hasMatch())
        throw BadValue{CommandLine::tr("«%1» не является длиной вида 84.1cm, 300mm, 12in или 5000dots").arg(value)};
    const std::optional<LengthUnit> unit = UnitNamed(match.captured(2));
    if (!unit) throw BadValue{CommandLine::tr("в «%1» не указана единица измерения: cm, mm, in или dots").arg(value)};
    return {match.captured(1), *unit};
}

// Unlike a length, a bare number means pixels per inch: 300 gives {300, Inches} and 118cm gives
// {118, Centimetres}. Dots is refused as a unit here.
TypedResolution ReadResolution(const QString& value) {
    static const QRegularExpression pattern(u'^' + NumberPattern + QStringLiteral("([a-z]*)$"));
    const QRegularExpressionMatch match = pattern.match(value.trimmed());
    // Worked out before the match is tested. A failed match has an empty group 2, which reads as
    // Inches, so it is the hasMatch test below that rejects it.
    const std::optional<LengthUnit> unit =
        match.captured(2).isEmpty() ? std::optional(LengthUnit::Inches) : UnitNamed(match.captured(2));
    if (!match.hasMatch() || !unit || *unit == LengthUnit::Dots)
        throw BadValue{CommandLine::tr("«%1» не является разрешением вида 300 (пикселей на дюйм), 118cm или 12mm "
                                       "(пикселей на сантиметр или миллиметр)")
                           .arg(value)};
    return {match.captured(1), *unit};
}

// Accepts 150 or 150%, since the percent sign is optional, and returns only the number. 0 and 0%
// are refused because the number must be above zero.
QString ReadScale(const QString& value) {
    static const QRegularExpression pattern(u'^' + NumberPattern + QStringLiteral("%?$"));
    const QRegularExpressionMatch match = pattern.match(value.trimmed());
    if (!match.hasMatch() || match.captured(1).toDouble() <= 0)
        throw BadValue{CommandLine::tr("«%1» не является масштабом вида 100%").arg(value)};
    return match.captured(1);
}

// Spaces around the number are allowed; 0, negative numbers and anything toInt cannot read are
// refused.
int ReadPage(const QString& value) {
    bool ok = false;
    const int page = value.trimmed().toInt(&ok);
    if (!ok || page < 1) throw BadValue{CommandLine::tr("«%1» не является номером страницы: 1, 2, 3…").arg(value)};
    return page;
}

// One length is read four times and used for every side; four comma-separated lengths go left,
// top, right, bottom. Two or three parts are refused, and an empty value is one empty part, which
// ReadLength refuses.
std::array<TypedLength, 4> ReadMargins(const QString& value) {
    const QStringList parts = value.split(u',');
    if (parts.size() == 1)
        return {ReadLength(parts[0]), ReadLength(parts[0]), ReadLength(parts[0]), ReadLength(parts[0])};
    if (parts.size() == 4)
        return {ReadLength(parts[0]), ReadLength(parts[1]), ReadLength(parts[2]), ReadLength(parts[3])};
    throw BadValue{CommandLine::tr("укажите одну длину для всех сторон или четыре: слева,сверху,справа,снизу")};
}

// The named sizes match whole and in any case, so a4 is A4. Anything else must be WIDTHxHEIGHTmm,
// also in any case: 210x297mm gives a 210 by 297 millimetre QPageSize.
QPageSize ReadPaper(const QString& value) {
    const std::pair<const char*, QPageSize::PageSizeId> named[] = {{"A4", QPageSize::A4},
                                                                   {"A3", QPageSize::A3},
                                                                   {"A5", QPageSize::A5},
                                                                   {"Letter", QPageSize::Letter},
                                                                   {"Legal", QPageSize::Legal}};
    for (const auto& [name, id] : named)
        if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return QPageSize(id);
    static const QRegularExpression custom(u'^' + NumberPattern + u'x' + NumberPattern + QStringLiteral("mm$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = custom.match(value.trimmed());
    // A failed match leaves an empty QSizeF, whose zero sides end in the same error as 0x297mm.
    const QSizeF size =
        match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
    if (size.width() <= 0 || size.height() <= 0)
        throw BadValue{
            CommandLine::tr("«%1» не является форматом A4, A3, A5, Letter, Legal или размером вида 210x297mm")
                .arg(value)};
    return QPageSize(size, QPageSize::Millimeter);
}

// Each comma-separated part is one sheet, such as H02:V01, or a rectangle of sheets, such as
// H02:V01-H04:V02. The numbers are hexadecimal, so H0A is column 10, and each must lie between 1
// and FFFF.
std::vector<SheetRange> ReadSheets(const QString& value) {
    static const QRegularExpression name(QStringLiteral("^H([0-9A-F]+):V([0-9A-F]+)(?:-H([0-9A-F]+):V([0-9A-F]+))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<SheetRange> sheets;
    for (const QString& part : value.split(u',')) {
        const QRegularExpressionMatch match = name.match(part.trimmed());
        bool valid = match.hasMatch();
        // An empty group gives the fallback, so a lone sheet's last column and row repeat its
        // first. A bad number clears valid, and every later call then returns its fallback without
        // reading.
        const auto number = [&](int group, int otherwise) {
            if (!valid || match.captured(group).isEmpty()) return otherwise;
            bool ok = false;
            const int n = match.captured(group).toInt(&ok, 16);
            valid = ok && n >= 1 && n <= 0xFFFF;
            return n;
        };
        const int c1 = number(1, 1), r1 = number(2, 1), c2 = number(3, c1), r2 = number(4, r1);
        if (!valid)
            throw BadValue{
                CommandLine::tr("«%1» не является листом вида H01:V01 или прямоугольником вида H02:V01-H04:V02")
                    .arg(part)};
        // Corners given in either order give the same range: H04:V02-H02:V01 becomes columns 2 to
        // 4 and rows 1 to 2.
        sheets.push_back({std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)});
    }
    return sheets;
}

using ApplyOption = void (*)(PosterRequest&, const QString& value);

// One option of the command line. Layout options only mean something for a poster that is printed.
struct OptionEntry {
    const char* Long;
    const char* Short;     // or nullptr
    const char* ValueName; // nullptr for a switch
    const char* Help;
    // Parse collects the names of these options so that ConflictOf can refuse them when nothing is
    // printed.
    bool Layout;
    // Reads the value, throwing BadValue when it is wrong, and sets the request; a switch gets an
    // empty value.
    ApplyOption Apply;
};

// Usage lists the options in this order. Value names and help texts are only marked for
// translation in the CommandLine context here; Usage and Parse pass them through tr when they are
// shown.
const OptionEntry Options[] = {
    {"--output", "-o", QT_TRANSLATE_NOOP("CommandLine", "ФАЙЛ.pdf"),
     QT_TRANSLATE_NOOP("CommandLine", "записать плакат в файл PDF"), false,
     [](PosterRequest& r, const QString& v) {
         // The suffix is compared without regard to case, so FILE.PDF is accepted.
         if (!v.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
             throw BadValue{CommandLine::tr("имя файла «%1» не оканчивается на .pdf").arg(v)};
         r.OutputPdf = v;
     }},
    {"--printer", nullptr, QT_TRANSLATE_NOOP("CommandLine", "ИМЯ"),
     QT_TRANSLATE_NOOP("CommandLine", "отправить плакат в очередь принтера"), false,
     [](PosterRequest& r, const QString& v) {
         // Only an empty name is refused; nothing here checks that the queue exists.
         if (v.isEmpty()) throw BadValue{CommandLine::tr("пустое имя очереди")};
         r.PrinterName = v;
     }},
    {"--width", nullptr, QT_TRANSLATE_NOOP("CommandLine", "ДЛИНА"),
     QT_TRANSLATE_NOOP("CommandLine", "ширина картинки на бумаге: 84.1cm, 841mm, 33in или 20000dots"), true,
     [](PosterRequest& r, const QString& v) { r.Width = ReadLength(v); }},
    {"--height", nullptr, QT_TRANSLATE_NOOP("CommandLine", "ДЛИНА"),
     QT_TRANSLATE_NOOP("CommandLine", "высота на бумаге; если задана одна из двух, пропорции сохраняются"), true,
     [](PosterRequest& r, const QString& v) { r.Height = ReadLength(v); }},
    {"--dpi", nullptr, QT_TRANSLATE_NOOP("CommandLine", "N[in|cm|mm]"),
     QT_TRANSLATE_NOOP("CommandLine", "разрешение на бумаге в пикселях на дюйм (или на cm, на mm)"), true,
     [](PosterRequest& r, const QString& v) { r.Resolution = ReadResolution(v); }},
    {"--scale", nullptr, QT_TRANSLATE_NOOP("CommandLine", "ПРОЦЕНТ"),
     QT_TRANSLATE_NOOP("CommandLine", "масштаб от собственного размера картинки (PDF, SVG), например 100%"), true,
     [](PosterRequest& r, const QString& v) { r.ScalePercent = ReadScale(v); }},
    {"--page", nullptr, QT_TRANSLATE_NOOP("CommandLine", "N"),
     QT_TRANSLATE_NOOP("CommandLine", "страница документа PDF (по умолчанию первая)"), true,
     [](PosterRequest& r, const QString& v) { r.Page = ReadPage(v); }},
    {"--overlap", nullptr, QT_TRANSLATE_NOOP("CommandLine", "ДЛИНА"),
     QT_TRANSLATE_NOOP("CommandLine", "нахлест соседних листов"), true,
     [](PosterRequest& r, const QString& v) { r.Overlap = ReadLength(v); }},
    {"--margins", nullptr, QT_TRANSLATE_NOOP("CommandLine", "Л[,В,П,Н]"),
     QT_TRANSLATE_NOOP("CommandLine", "поля каждого листа: одна длина или слева,сверху,справа,снизу"), true,
     [](PosterRequest& r, const QString& v) { r.Margins = ReadMargins(v); }},
    {"--paper", nullptr, QT_TRANSLATE_NOOP("CommandLine", "РАЗМЕР"),
     QT_TRANSLATE_NOOP("CommandLine", "A4, A3, A5, Letter, Legal или ШИРИНАxВЫСОТАmm"), true,
     [](PosterRequest& r, const QString& v) { r.Paper = ReadPaper(v); }},
    {"--landscape", nullptr, nullptr, QT_TRANSLATE_NOOP("CommandLine", "альбомная ориентация бумаги"), true,
     [](PosterRequest& r, const QString&) { r.Landscape = true; }},
    {"--sheets", nullptr, QT_TRANSLATE_NOOP("CommandLine", "СПИСОК"),
     QT_TRANSLATE_NOOP("CommandLine", "листы для печати, например H01:V01,H02:V01-H04:V02 (по умолчанию все)"), true,
     [](PosterRequest& r, const QString& v) { r.Sheets = ReadSheets(v); }},
    {"--marks", nullptr, nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "метки для сборки на листах и схема сборки первой страницей"), true,
     [](PosterRequest& r, const QString&) { r.Marks = true; }},
    {"--help", "-h", nullptr, QT_TRANSLATE_NOOP("CommandLine", "показать эту справку и выйти"), false,
     [](PosterRequest& r, const QString&) { r.Help = true; }},
    {"--version", nullptr, nullptr, QT_TRANSLATE_NOOP("CommandLine", "показать версию и выйти"), false,
     [](PosterRequest& r, const QString&) { r.Version = true; }},
};

// Exact names only, long or short, so an abbreviation such as --out is not recognised; an unknown
// name gives nullptr.
const OptionEntry* FindOption(const QString& name) {
    for (const OptionEntry& option : Options)
        if (name == QLatin1String(option.Long) || (option.Short && name == QLatin1String(option.Short))) return &option;
    return nullptr;
}

// Options that cannot go together, checked once all are read.
QString ConflictOf(const PosterRequest& r, const QStringList& layoutOptions) {
    // The tests run in this order, and only the first one that holds is reported; an empty string
    // means no conflict. --scale and --dpi each fix the size, so each excludes --width and
    // --height, and --scale also excludes --dpi.
    if (!r.OutputPdf.isEmpty() && !r.PrinterName.isEmpty())
        return CommandLine::tr("-o и --printer: укажите что-то одно");
    if (r.ScalePercent && (r.Width || r.Height || r.Resolution))
        return CommandLine::tr("--scale: масштаб задает размер, поэтому не сочетается с --width, --height и --dpi");
    if (r.Resolution && (r.Width || r.Height))
        return CommandLine::tr("--dpi: разрешение задает размер, поэтому не сочетается с --width и --height");
    // A layout option given without a picture is reported as the missing picture, before the
    // missing output.
    if (r.Picture.isEmpty() && (r.Prints() || !layoutOptions.isEmpty())) return CommandLine::tr("не указана картинка");
    if (!r.Prints() && !layoutOptions.isEmpty())
        return CommandLine::tr("%1: плакат некуда выводить; добавьте -o ФАЙЛ.pdf или --printer ИМЯ")
            .arg(layoutOptions.first());
    return {};
}

} // namespace

// Stops at the first wrong argument, with Error set and the request filled as far as parsing got.
// An empty Error means the whole line was read.
ParsedCommandLine CommandLine::Parse(const QStringList& arguments) {
    ParsedCommandLine parsed;
    PosterRequest& request = parsed.Request;
    QStringList layoutOptions;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone - is taken as the picture, and so is everything after --. A second picture is an
        // error, not a replacement.
        if (optionsEnd || !argument.startsWith(u'-') || argument == u"-") {
            if (!request.Picture.isEmpty()) {
                parsed.Error = tr("«%1»: можно указать только одну картинку").arg(argument);
                return parsed;
            }
            request.Picture = argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnd = true;
            continue;
        }
        // "--name=value", "--name value", "-o value" or "-ovalue".
        QString name = argument;
        std::optional<QString> value;
        // A long option splits at its first =, so in --margins=1cm,2cm the whole rest is the
        // value. A short option longer than two characters has its tail as the value: -ofile.pdf
        // is -o with file.pdf, and -hx is -h with x, which then fails as a switch given a value.
        if (argument.startsWith(QStringLiteral("--"))) {
            if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
                name = argument.left(equals);
                value = argument.mid(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = argument.left(2);
            value = argument.mid(2);
        }
        const OptionEntry* option = FindOption(name);
        if (!option) {
            parsed.Error = tr("%1: неизвестный параметр").arg(name);
            return parsed;
        }
        if (!option->ValueName && value) {
            parsed.Error = tr("%1: параметр не принимает значения").arg(name);
            return parsed;
        }
        // Without an inline value, the next argument is taken whatever it looks like. So in
        // --width --height, the text --height goes to --width, and ReadLength refuses it.
        if (option->ValueName && !value) {
            if (i + 1 == arguments.size()) {
                parsed.Error = tr("%1: требуется значение (%2)").arg(name, tr(option->ValueName));
                return parsed;
            }
            value = arguments[++i];
        }
        try {
            // A repeated option overwrites what its earlier occurrence set, because each Apply
            // assigns its field.
            option->Apply(request, value.value_or(QString()));
        } catch (const BadValue& bad) {
            parsed.Error = name + QStringLiteral(": ") + bad.Reason;
            return parsed;
        }
        // The name is recorded as typed, so the message quotes the first layout option the user
        // wrote.
        if (option->Layout) layoutOptions << name;
    }
    // With --help or --version the combinations go unchecked, so these still answer on a line that
    // could not print. Errors met while reading the arguments still come first.
    if (!request.Help && !request.Version) parsed.Error = ConflictOf(request, layoutOptions);
    return parsed;
}

// Each option's names are padded to 30 characters so that the help texts line up. An option
// without a short form gets four spaces in its place, the width of "-o, ".
QString CommandLine::Usage() {
    QString text = tr("Использование: mozaikon [ПАРАМЕТРЫ] КАРТИНКА\n"
                      "Печатает картинку КАРТИНКА, увеличенную на много листов, плакатом точного размера, разложенным\n"
                      "так же, как в окне. Без -o и --printer картинка КАРТИНКА открывается в окне.\n\nПараметры:\n");
    for (const OptionEntry& option : Options) {
        QString names = option.Short ? QLatin1String(option.Short) + QStringLiteral(", ") : QStringLiteral("    ");
        names += QLatin1String(option.Long);
        if (option.ValueName) names += u' ' + tr(option.ValueName);
        text += QStringLiteral("  ") + names.leftJustified(30) + u' ' + tr(option.Help) + u'\n';
    }
    // These codes are the values of PosterExit.
    text += tr("\nКоды выхода: 0 — готово, 2 — неверные параметры, 3 — картинку не удается прочитать,\n"
               "4 — значение, которое нельзя напечатать, 5 — сбой принтера или файла.\n");
    return text;
}

// MOZAIKON_VERSION is joined to the literals at compile time, so it must be defined as a string
// literal.
QString CommandLine::VersionText() {
    return QStringLiteral("mozaikon " MOZAIKON_VERSION "\n");
}
