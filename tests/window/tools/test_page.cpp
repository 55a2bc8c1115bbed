// plyswap_test_page CURSOR_ROW CURSOR_COLUMN [ROW...]: a stand-in console
// window for checking the window tests' own tools (screenshots, cell reading,
// typing, the close request) without the program. Titled "Untitled" like the
// program's, it shows a 640x400 page drawn with the program's glyph table in
// the console's colours, and a steady cursor on pixel row 14 of the cell
// given (rows and columns from 0).
//
// Each ROW is up to 160 hex digits, the codes of a row's cells from the left;
// rows from the top, the rest blank. Each printable key typed is written at
// the cursor, which moves one cell on. The window manager's delete request
// ends it with status 0.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/glyph_table.h"

namespace {

namespace console = plyswap::console;

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int width = columns * console::glyph_width;
constexpr int height = rows * console::glyph_height;
constexpr int cursor_row = 14;

struct Page {
    std::vector<unsigned char> cells = std::vector<unsigned char>(columns * rows, ' ');
    int cursor = 0;  // cell index
};

// The page the arguments give; false when they are malformed.
bool read_page(int argc, char** argv, Page& page) {
    char* end = nullptr;
    const long row = std::strtol(argv[1], &end, 10);
    const bool row_ok = *end == '\0' && row >= 0 && row < rows;
    const long column = std::strtol(argv[2], &end, 10);
    if (!row_ok || *end != '\0' || column < 0 || column >= columns || argc - 3 > rows) {
        return false;
    }
    page.cursor = static_cast<int>(row * columns + column);
    for (int r = 0; r < argc - 3; ++r) {
        const std::string hex = argv[r + 3];
        if (hex.size() % 2 != 0 || hex.size() > 2 * columns ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return false;
        }
        for (std::size_t c = 0; c < hex.size() / 2; ++c) {
            page.cells[r * columns + c] =
                static_cast<unsigned char>(std::stoi(hex.substr(2 * c, 2), nullptr, 16));
        }
    }
    return true;
}

// The pixel value of an 8-bit grey level in a TrueColor visual.
unsigned long grey(const Visual* visual, unsigned level) {
    auto channel = [level](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return (static_cast<unsigned long>(level) * mask / 255) << shift;
    };
    return channel(visual->red_mask) | channel(visual->green_mask) | channel(visual->blue_mask);
}

void draw(Display* display, Window window, XImage* image, const Visual* visual, const Page& page) {
    const console::GlyphTable& glyphs = console::glyph_table();
    const unsigned long on = grey(visual, 170);
    const unsigned long off = grey(visual, 0);
    for (int cell = 0; cell < columns * rows; ++cell) {
        const std::size_t glyph = page.cells[cell] * console::glyph_bytes;
        for (int y = 0; y < console::glyph_height; ++y) {
            for (int x = 0; x < console::glyph_width; ++x) {
                const bool lit = glyphs[glyph + y * console::glyph_width + x] != 0 ||
                                 (cell == page.cursor && y == cursor_row);
                XPutPixel(image, cell % columns * console::glyph_width + x,
                          cell / columns * console::glyph_height + y, lit ? on : off);
            }
        }
    }
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0, width,
              height);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    Page page;
    if (argc < 3 || !read_page(argc, argv, page)) {
        std::fputs("usage: plyswap_test_page CURSOR_ROW CURSOR_COLUMN [ROW...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("plyswap_test_page: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width,
                                              height, 0, 0, BlackPixel(display, screen));
    XStoreName(display, window, "Untitled");
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &delete_window, 1);
    XSelectInput(display, window, ExposureMask | KeyPressMask);
    XImage* image =
        XCreateImage(display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap,
                     0, nullptr, width, height, 32, 0);
    image->data =
        static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            draw(display, window, image, visual, page);
        } else if (event.type == KeyPress) {
            char typed[8];
            const int count = XLookupString(&event.xkey, typed, sizeof typed, nullptr, nullptr);
            if (count == 1 && static_cast<unsigned char>(typed[0]) >= 0x20) {
                page.cells[page.cursor] = static_cast<unsigned char>(typed[0]);
                page.cursor = (page.cursor + 1) % (columns * rows);
                draw(display, window, image, visual, page);
            }
        } else if (event.type == ClientMessage &&
                   static_cast<Atom>(event.xclient.data.l[0]) == delete_window) {
            XDestroyImage(image);
            XCloseDisplay(display);
            return 0;
        }
    }
}
