<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CommandLine</name>
    <message>
        <source>«%1» не является длиной вида 84.1cm, 300mm, 12in или 5000dots</source>
        <translation>&quot;%1&quot; is not a length such as 84.1cm, 300mm, 12in or 5000dots</translation>
    </message>
    <message>
        <source>в «%1» не указана единица измерения: cm, mm, in или dots</source>
        <translation>&quot;%1&quot; needs a unit: cm, mm, in or dots</translation>
    </message>
    <message>
        <source>«%1» не является разрешением вида 300 (пикселей на дюйм), 118cm или 12mm (пикселей на сантиметр или миллиметр)</source>
        <translation>&quot;%1&quot; is not a resolution such as 300 (pixels per inch), 118cm or 12mm (pixels per centimetre or millimetre)</translation>
    </message>
    <message>
        <source>«%1» не является масштабом вида 100%</source>
        <translation>&quot;%1&quot; is not a scale such as 100%</translation>
    </message>
    <message>
        <source>укажите одну длину для всех сторон или четыре: слева,сверху,справа,снизу</source>
        <translation>give one length for every side or four as left,top,right,bottom</translation>
    </message>
    <message>
        <source>«%1» не является форматом A4, A3, A5, Letter, Legal или размером вида 210x297mm</source>
        <translation>&quot;%1&quot; is not A4, A3, A5, Letter, Legal or a size such as 210x297mm</translation>
    </message>
    <message>
        <source>«%1» не является листом вида H01:V01 или прямоугольником вида H02:V01-H04:V02</source>
        <translation>&quot;%1&quot; is not a sheet such as H01:V01 or a rectangle such as H02:V01-H04:V02</translation>
    </message>
    <message>
        <source>ФАЙЛ.pdf</source>
        <translation>FILE.pdf</translation>
    </message>
    <message>
        <source>записать плакат в файл PDF</source>
        <translation>write the poster to a PDF file</translation>
    </message>
    <message>
        <source>имя файла «%1» не оканчивается на .pdf</source>
        <translation>&quot;%1&quot; is not a file name ending in .pdf</translation>
    </message>
    <message>
        <source>ИМЯ</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>отправить плакат в очередь принтера</source>
        <translation>send the poster to a printer queue</translation>
    </message>
    <message>
        <source>пустое имя очереди</source>
        <translation>the queue&apos;s name is empty</translation>
    </message>
    <message>
        <source>ДЛИНА</source>
        <translation>LENGTH</translation>
    </message>
    <message>
        <source>ширина картинки на бумаге: 84.1cm, 841mm, 33in или 20000dots</source>
        <translation>printed width of the picture: 84.1cm, 841mm, 33in or 20000dots</translation>
    </message>
    <message>
        <source>высота на бумаге; если задана одна из двух, пропорции сохраняются</source>
        <translation>printed height; with only one of the two the proportions are kept</translation>
    </message>
    <message>
        <source>N[in|cm|mm]</source>
        <translation>N[in|cm|mm]</translation>
    </message>
    <message>
        <source>разрешение на бумаге в пикселях на дюйм (или на cm, на mm)</source>
        <translation>resolution on paper in pixels per inch (or per cm, per mm)</translation>
    </message>
    <message>
        <source>ПРОЦЕНТ</source>
        <translation>PERCENT</translation>
    </message>
    <message>
        <source>нахлест соседних листов</source>
        <translation>overlap between neighbouring sheets</translation>
    </message>
    <message>
        <source>Л[,В,П,Н]</source>
        <translation>L[,T,R,B]</translation>
    </message>
    <message>
        <source>поля каждого листа: одна длина или слева,сверху,справа,снизу</source>
        <translation>margins of every sheet: one length, or left,top,right,bottom</translation>
    </message>
    <message>
        <source>РАЗМЕР</source>
        <translation>SIZE</translation>
    </message>
    <message>
        <source>A4, A3, A5, Letter, Legal или ШИРИНАxВЫСОТАmm</source>
        <translation>A4, A3, A5, Letter, Legal or WIDTHxHEIGHTmm</translation>
    </message>
    <message>
        <source>альбомная ориентация бумаги</source>
        <translation>turn the paper to landscape</translation>
    </message>
    <message>
        <source>СПИСОК</source>
        <translation>LIST</translation>
    </message>
    <message>
        <source>листы для печати, например H01:V01,H02:V01-H04:V02 (по умолчанию все)</source>
        <translation>sheets to print, such as H01:V01,H02:V01-H04:V02 (all by default)</translation>
    </message>
    <message>
        <source>показать эту справку и выйти</source>
        <translation>show this help and exit</translation>
    </message>
    <message>
        <source>показать версию и выйти</source>
        <translation>show the version and exit</translation>
    </message>
    <message>
        <source>-o и --printer: укажите что-то одно</source>
        <translation>-o and --printer: give only one of the two</translation>
    </message>
    <message>
        <source>--scale: масштаб задает размер, поэтому не сочетается с --width, --height и --dpi</source>
        <translation>--scale: it sets the size, so it cannot go with --width, --height or --dpi</translation>
    </message>
    <message>
        <source>--dpi: разрешение задает размер, поэтому не сочетается с --width и --height</source>
        <translation>--dpi: it sets the size, so it cannot go with --width or --height</translation>
    </message>
    <message>
        <source>не указана картинка</source>
        <translation>no picture given</translation>
    </message>
    <message>
        <source>%1: плакат некуда выводить; добавьте -o ФАЙЛ.pdf или --printer ИМЯ</source>
        <translation>%1: the poster goes nowhere; add -o FILE.pdf or --printer NAME</translation>
    </message>
    <message>
        <source>«%1»: можно указать только одну картинку</source>
        <translation>&quot;%1&quot;: only one picture may be given</translation>
    </message>
    <message>
        <source>%1: неизвестный параметр</source>
        <translation>%1: no such option</translation>
    </message>
    <message>
        <source>%1: параметр не принимает значения</source>
        <translation>%1: takes no value</translation>
    </message>
    <message>
        <source>%1: требуется значение (%2)</source>
        <translation>%1: needs a value (%2)</translation>
    </message>
    <message>
        <source>Использование: mozaikon [ПАРАМЕТРЫ] КАРТИНКА
Печатает картинку КАРТИНКА, увеличенную на много листов, плакатом точного размера, разложенным
так же, как в окне. Без -o и --printer картинка КАРТИНКА открывается в окне.

Параметры:
</source>
        <translation>Usage: mozaikon [OPTIONS] PICTURE
Prints PICTURE enlarged over many sheets as a poster of an exact size, laid out as the window
lays it out. Without -o or --printer the window opens with PICTURE.

Options:
</translation>
    </message>
    <message>
        <source>
Коды выхода: 0 — готово, 2 — неверные параметры, 3 — картинку не удается прочитать,
4 — значение, которое нельзя напечатать, 5 — сбой принтера или файла.
</source>
        <translation>
Exit status: 0 done, 2 wrong usage, 3 picture cannot be read, 4 a value that cannot be printed,
5 printer or file failure.
</translation>
    </message>
    <message>
        <source>ширина картинки</source>
        <translation>the printed width</translation>
    </message>
    <message>
        <source>высота картинки</source>
        <translation>the printed height</translation>
    </message>
    <message>
        <source>разрешение по горизонтали</source>
        <translation>the horizontal resolution</translation>
    </message>
    <message>
        <source>разрешение по вертикали</source>
        <translation>the vertical resolution</translation>
    </message>
    <message>
        <source>нахлест по горизонтали</source>
        <translation>the horizontal overlap</translation>
    </message>
    <message>
        <source>нахлест по вертикали</source>
        <translation>the vertical overlap</translation>
    </message>
    <message>
        <source>поле слева</source>
        <translation>the left margin</translation>
    </message>
    <message>
        <source>поле сверху</source>
        <translation>the top margin</translation>
    </message>
    <message>
        <source>поле справа</source>
        <translation>the right margin</translation>
    </message>
    <message>
        <source>поле снизу</source>
        <translation>the bottom margin</translation>
    </message>
    <message>
        <source>ширина области печати</source>
        <translation>the printable width</translation>
    </message>
    <message>
        <source>высота области печати</source>
        <translation>the printable height</translation>
    </message>
    <message>
        <source>меньше одного дюйма</source>
        <translation>it is less than one inch</translation>
    </message>
    <message>
        <source>меньше одного пикселя на сантиметр</source>
        <translation>it is less than one pixel per centimetre</translation>
    </message>
    <message>
        <source>половина области печати или больше</source>
        <translation>it is half the printable area or more</translation>
    </message>
    <message>
        <source>заходит в поле, где принтер не печатает</source>
        <translation>it lies inside the margin the printer cannot print on</translation>
    </message>
    <message>
        <source>поля не оставляют на листе места для печати</source>
        <translation>the margins leave nothing of the sheet to print on</translation>
    </message>
    <message>
        <source>больше, чем принтер может напечатать на этой бумаге</source>
        <translation>it is more than the printer can print on the paper</translation>
    </message>
    <message>
        <source>нет очереди принтера с именем %1</source>
        <translation>no printer queue named %1</translation>
    </message>
    <message>
        <source>не удается прочитать картинку %1</source>
        <translation>cannot read the picture %1</translation>
    </message>
    <message>
        <source>%1: значение выходит за пределы таблицы «Результат»</source>
        <translation>%1: the value is beyond what the output table holds</translation>
    </message>
    <message>
        <source>%1 на см, %2 на дюйм</source>
        <translation>%1 per cm, %2 per inch</translation>
    </message>
    <message>
        <source>%1 см, %2 дюйм.</source>
        <translation>%1 cm, %2 in</translation>
    </message>
    <message>
        <source>%1 (%2): нельзя напечатать — %3</source>
        <translation>%1 (%2) cannot be printed: %3</translation>
    </message>
    <message>
        <source>листы не раскладываются: нет шага от листа к листу или листов больше, чем вмещает сетка листов</source>
        <translation>the sheets cannot be laid out: no step from one sheet to the next, or more sheets than the sheet grid holds</translation>
    </message>
    <message>
        <source>--sheets: лист %1 за пределами плаката, последний лист — %2</source>
        <translation>--sheets: %1 is outside the poster, whose last sheet is %2</translation>
    </message>
    <message>
        <source>Картинка: %1, %2 x %3 пикс.
</source>
        <translation>Picture: %1, %2 x %3 pixels
</translation>
    </message>
    <message>
        <source>Размер на бумаге: %1 x %2 см (%3 x %4 дюйм.), %5 пикс. на дюйм
</source>
        <translation>Printed size: %1 x %2 cm (%3 x %4 in), %5 pixels per inch
</translation>
    </message>
    <message>
        <source>Листы: %1 в ширину x %2 в высоту, к печати %3
</source>
        <translation>Sheets: %1 across x %2 down, %3 to print
</translation>
    </message>
    <message>
        <source>%1 x %2 см, %3</source>
        <translation>%1 x %2 cm, %3</translation>
    </message>
    <message>
        <source>альбомная</source>
        <translation>landscape</translation>
    </message>
    <message>
        <source>книжная</source>
        <translation>portrait</translation>
    </message>
    <message>
        <source>Бумага: %1, в файл %2
</source>
        <translation>Paper: %1, into %2
</translation>
    </message>
    <message>
        <source>Бумага: %1, на принтер %2
</source>
        <translation>Paper: %1, on the printer %2
</translation>
    </message>
    <message>
        <source>Печать: %1%</source>
        <translation>Printing: %1%</translation>
    </message>
    <message>
        <source>печать не удалась: %1</source>
        <translation>printing failed: %1</translation>
    </message>
    <message>
        <source>метки для сборки на листах и схема сборки первой страницей</source>
        <translation>assembly marks on the sheets and the assembly map as the first page</translation>
    </message>
    <message>
        <source>«%1» не является номером страницы: 1, 2, 3…</source>
        <translation>&quot;%1&quot; is not a page number: 1, 2, 3…</translation>
    </message>
    <message>
        <source>масштаб от собственного размера картинки (PDF, SVG), например 100%</source>
        <translation>size from the picture&apos;s own physical size (PDF, SVG), such as 100%</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>страница документа PDF (по умолчанию первая)</source>
        <translation>the page of a PDF document (the first by default)</translation>
    </message>
    <message>
        <source>документ %1 защищен паролем</source>
        <translation>the document %1 is protected by a password</translation>
    </message>
    <message>
        <source>--scale: у %1 нет собственного физического размера, он есть только у картинок PDF и SVG</source>
        <translation>--scale: %1 has no physical size of its own; only PDF and SVG pictures do</translation>
    </message>
    <message>
        <source>--page: в %1 нет страницы %2, страниц в нем: %3</source>
        <translation>--page: %1 has no page %2; it has %3 pages</translation>
    </message>
</context>
<context>
    <name>CupsPrinterServices</name>
    <message>
        <source>Печать в PDF</source>
        <translation>Print to PDF</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Принтер</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Принтер:</source>
        <translation>Printer:</translation>
    </message>
    <message>
        <source>Бумага:</source>
        <translation>Paper:</translation>
    </message>
    <message>
        <source>Книжная</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Альбомная</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Ориентация:</source>
        <translation>Orientation:</translation>
    </message>
    <message>
        <source>Служба печати не отвечает: доступна только печать в PDF.</source>
        <translation>The print spooler does not answer: only printing to PDF is available.</translation>
    </message>
</context>
<context>
    <name>PrinterError</name>
    <message>
        <source>Служба печати сообщила об ошибке.</source>
        <translation>The print spooler reported an error.</translation>
    </message>
    <message>
        <source>Служба печати не приняла документ.</source>
        <translation>The print spooler did not accept the document.</translation>
    </message>
    <message>
        <source>Не удалось прочитать временный файл документа.</source>
        <translation>The document&apos;s temporary file could not be read.</translation>
    </message>
    <message>
        <source>Принтер не отвечает.</source>
        <translation>The printer does not answer.</translation>
    </message>
    <message>
        <source>Принтер не сообщает размер бумаги.</source>
        <translation>The printer does not tell its paper size.</translation>
    </message>
    <message>
        <source>Принтер «%1» не найден: возможно, его удалили.</source>
        <translation>The printer &quot;%1&quot; was not found: it may have been removed.</translation>
    </message>
    <message>
        <source>Служба печати перестала принимать документ.</source>
        <translation>The print spooler stopped accepting the document.</translation>
    </message>
    <message>
        <source>Не удалось заменить файл «%1».</source>
        <translation>The file &quot;%1&quot; could not be replaced.</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1».</source>
        <translation>The file &quot;%1&quot; could not be written.</translation>
    </message>
    <message>
        <source>Не выбран файл для документа PDF.</source>
        <translation>No file was chosen for the PDF document.</translation>
    </message>
    <message>
        <source>Не удалось записать временный файл документа в папку «%1».</source>
        <translation>The document&apos;s temporary file could not be written in the folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Документ уже закрыт.</source>
        <translation>The document is already closed.</translation>
    </message>
    <message>
        <source>Не хватает памяти, чтобы сжать картинку для печати.</source>
        <translation>There is not enough memory to compress the picture for printing.</translation>
    </message>
    <message>
        <source>Не хватает памяти, чтобы подготовить картинку к печати.</source>
        <translation>There is not enough memory to prepare the picture for printing.</translation>
    </message>
    <message>
        <source>Не удалось прочитать картинку из её файла для печати.</source>
        <translation>The picture could not be read from its file for printing.</translation>
    </message>
    <message>
        <source>Не удалось прочитать рисунок картинки для печати.</source>
        <translation>The picture&apos;s drawing could not be read for printing.</translation>
    </message>
    <message>
        <source>Принтер не сообщает размер бумаги или разрешение.</source>
        <translation>The printer does not tell its paper size or resolution.</translation>
    </message>
    <message>
        <source>Не удалось создать временный файл документа в папке «%1».</source>
        <translation>The document&apos;s temporary file could not be created in the folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Служба печати не отвечает.</source>
        <translation>The print spooler does not answer.</translation>
    </message>
    <message>
        <source>Запрос к службе печати отменён.</source>
        <translation>The request to the print spooler was cancelled.</translation>
    </message>
</context>
<context>
    <name>QtDesktop</name>
    <message>
        <source>Сохранить PDF</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>Выбор страницы</source>
        <translation>Choose a page</translation>
    </message>
    <message>
        <source> из %1</source>
        <translation> of %1</translation>
    </message>
    <message>
        <source>Страница:</source>
        <translation>Page:</translation>
    </message>
    <message>
        <source>Размер:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>Пароль не подходит. Введите пароль документа «%1»:</source>
        <translation>The password is wrong. Enter the password of the document &quot;%1&quot;:</translation>
    </message>
    <message>
        <source>Документ «%1» защищен паролем. Введите пароль:</source>
        <translation>The document &quot;%1&quot; is protected by a password. Enter the password:</translation>
    </message>
    <message>
        <source>Пароль документа</source>
        <translation>Document password</translation>
    </message>
</context>
<context>
    <name>TFMain</name>
    <message>
        <source>Открыть картинку</source>
        <translation>Open Picture</translation>
    </message>
    <message>
        <source>Все поддерживаемые</source>
        <translation>All supported pictures</translation>
    </message>
    <message>
        <source>JPEG Image File</source>
        <translation>JPEG images</translation>
    </message>
    <message>
        <source>Bitmaps</source>
        <translation>Bitmaps</translation>
    </message>
    <message>
        <source>Icons</source>
        <translation>Icons</translation>
    </message>
    <message>
        <source>Enhanced Metafiles</source>
        <translation>Enhanced metafiles</translation>
    </message>
    <message>
        <source>Metafiles</source>
        <translation>Metafiles</translation>
    </message>
    <message>
        <source>Все файлы</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Ошибка при загрузке картинки<byte value="xd"/>или неподдерживаемый формат</source>
        <translation>Error loading the picture<byte value="xd"/>or unsupported format</translation>
    </message>
    <message>
        <source>Размер: %1 x %2 пикс.</source>
        <translation>Size: %1 × %2 px</translation>
    </message>
    <message>
        <source>Соотношение сторон: %1 / %2</source>
        <translation>Aspect ratio: %1 / %2</translation>
    </message>
    <message>
        <source>Порт: %1</source>
        <translation>Port: %1</translation>
    </message>
    <message>
        <source>Не удалось начать печать</source>
        <translation>Could not start printing</translation>
    </message>
    <message>
        <source>Не удалось завершить печать</source>
        <translation>Could not finish printing</translation>
    </message>
    <message>
        <source>Передача %p%</source>
        <translation>Sending %p%</translation>
    </message>
    <message>
        <source>Не удалось начать новую страницу</source>
        <translation>Could not start a new page</translation>
    </message>
    <message>
        <source>Не удалось напечатать лист</source>
        <translation>Could not print the sheet</translation>
    </message>
    <message>
        <source>Площадь, листов: ?</source>
        <translation>Sheets: ?</translation>
    </message>
    <message>
        <source>Площадь, листов: %1 x %2</source>
        <translation>Sheets: %1 × %2</translation>
    </message>
    <message>
        <source>Ширина листа</source>
        <translation>Paper width</translation>
    </message>
    <message>
        <source>Высота листа</source>
        <translation>Paper height</translation>
    </message>
    <message>
        <source>Отступ слева</source>
        <translation>Left offset</translation>
    </message>
    <message>
        <source>Отступ сверху</source>
        <translation>Top offset</translation>
    </message>
    <message>
        <source>Отступ справа</source>
        <translation>Right offset</translation>
    </message>
    <message>
        <source>Отступ снизу</source>
        <translation>Bottom offset</translation>
    </message>
    <message>
        <source>Гориз. разреш., точек</source>
        <translation>Horiz. res., dots</translation>
    </message>
    <message>
        <source>Верт. разреш., точек</source>
        <translation>Vert. res., dots</translation>
    </message>
    <message>
        <source>Ширина области печати</source>
        <translation>Printable width</translation>
    </message>
    <message>
        <source>Высота области печати</source>
        <translation>Printable height</translation>
    </message>
    <message>
        <source>Ширина картинки</source>
        <translation>Picture width</translation>
    </message>
    <message>
        <source>Высота картинки</source>
        <translation>Picture height</translation>
    </message>
    <message>
        <source>Гориз. разреш., пикс.</source>
        <translation>Horiz. res., pixels</translation>
    </message>
    <message>
        <source>Верт. разреш., пикс.</source>
        <translation>Vert. res., pixels</translation>
    </message>
    <message>
        <source>Гориз. нахлест</source>
        <translation>Horiz. overlap</translation>
    </message>
    <message>
        <source>Верт. нахлест</source>
        <translation>Vert. overlap</translation>
    </message>
    <message>
        <source>Поле слева</source>
        <translation>Left margin</translation>
    </message>
    <message>
        <source>Поле сверху</source>
        <translation>Top margin</translation>
    </message>
    <message>
        <source>Поле справа</source>
        <translation>Right margin</translation>
    </message>
    <message>
        <source>Поле снизу</source>
        <translation>Bottom margin</translation>
    </message>
    <message>
        <source>Расст. м/у маркерами</source>
        <translation>Marker distance</translation>
    </message>
    <message>
        <source>см</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>дюймы</source>
        <translation>in</translation>
    </message>
    <message>
        <source>точки</source>
        <translation>dots</translation>
    </message>
    <message>
        <source>Свойства</source>
        <translation>Property</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>1 кв.см</source>
        <translation>1 sq cm</translation>
    </message>
    <message>
        <source>Листы</source>
        <translation>Sheets</translation>
    </message>
    <message>
        <source> Картинка </source>
        <translation> Picture </translation>
    </message>
    <message>
        <source>Выбра&amp;ть...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source> Принтер </source>
        <translation> Printer </translation>
    </message>
    <message>
        <source>Выб&amp;рать...</source>
        <translation>C&amp;hange...</translation>
    </message>
    <message>
        <source> Результат </source>
        <translation> Result </translation>
    </message>
    <message>
        <source>Сохр. пропорции</source>
        <translation>Keep proportions</translation>
    </message>
    <message>
        <source>Просмотр листов по одному</source>
        <translation>Show the sheets one by one</translation>
    </message>
    <message>
        <source>Пе&amp;чатать</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>В&amp;ыход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Не хватает памяти.</source>
        <translation>There is not enough memory.</translation>
    </message>
    <message>
        <source>Внутренняя ошибка программы.</source>
        <translation>An internal error of the program.</translation>
    </message>
    <message>
        <source>&amp;Метки для сборки</source>
        <translation>Assembly &amp;marks</translation>
    </message>
    <message>
        <source>Для меток нужны поля или нахлест</source>
        <translation>Marks need margins or overlaps</translation>
    </message>
    <message>
        <source>Загрузка…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>%1 × %2 см</source>
        <translation>%1 × %2 cm</translation>
    </message>
    <message>
        <source>страница повреждена</source>
        <translation>the page is damaged</translation>
    </message>
</context>
</TS>
