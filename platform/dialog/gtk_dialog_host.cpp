/*
 * Shows a Dialog as a GTK window. ShownDialog installs a screen-wide CSS provider for the
 * template's font and compact paddings, then places each control in a fixed container at its
 * rectangle converted from dialog units with base units measured in that font. Run attaches the
 * ShownDialog as the dialog's DialogControls through Begin and turns the GTK main loop until the
 * dialog ends. Clicks, Return, Esc and the close request all become commands through Command,
 * which drops them once the dialog has ended. Each radio group has a hidden member that holds the
 * check while no visible button has it.
 */
#include "platform/dialog/gtk_dialog_host.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/glyph/face_names.h"
#include "platform/gtk/gtk_session.h"
#include "platform/text.h"

namespace plat {
namespace {

// Points to pixels at the 96 dots an inch dialogs were laid out for.
int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

// Each wired button carries its template id under this key as a pointer-sized integer; OnClicked
// and OnKey read it back.
constexpr const char* kIdKey = "plat-dialog-id";

// Every rule is scoped to the widget named plat-dialog, the name Build gives the window, so the
// screen-wide provider styles only this dialog's widgets. The double-edge class is the one
// MakeControl adds to group boxes.
std::string DialogCss(const std::string& family, int pixels) {
  // Dialog fonts are small and the layout is fixed, so the theme's paddings go.
  return "#plat-dialog, #plat-dialog * { font-family: \"" + family +
         "\"; font-size: " + std::to_string(pixels) +
         "px; }\n"
         "#plat-dialog button { padding: 0 4px; min-height: 0; min-width: 0; }\n"
         "#plat-dialog checkbutton, #plat-dialog radiobutton { padding: 0; min-height: 0; }\n"
         "#plat-dialog check, #plat-dialog radio { min-width: 12px; min-height: 12px; margin: 0 4px 0 0; }\n"
         "#plat-dialog frame > border { border: 1px solid #a0a0a0; border-radius: 0; }\n"
         "#plat-dialog frame.double-edge > border { border: 3px double #808080; }\n"
         "#plat-dialog frame > label { margin: 0 6px; padding: 0 2px; }\n";
}

// The width is that of the 52 letters laid out at the absolute pixel size the CSS sets. The height
// is ascent plus descent rounded up to whole pixels. Every Pango object made here is released
// before the result is returned.
DialogBaseUnits MeasureBaseUnits(GtkWidget* widget, const std::string& family, int pixels) {
  PangoContext* context = gtk_widget_create_pango_context(widget);
  PangoFontDescription* font = pango_font_description_from_string(family.c_str());
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
  const int height =
      PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  pango_font_description_free(font);
  g_object_unref(context);
  return BaseUnitsFromFont(width, height);
}

// One shown dialog: its window, its buttons by id, and the input it forwards.
class ShownDialog final : public DialogControls {
 public:
  explicit ShownDialog(Dialog& dialog)
      : dialog_(dialog), tmpl_(dialog.Template()), groups_(GroupNumbers(tmpl_)) {}
  // Destroying the window also destroys the controls it contains. The hidden radio members are in
  // no container, so the reference taken on each in MakeControl is dropped here. The provider is
  // taken off the screen so it styles no later window.
  ~ShownDialog() override {
    if (window_) gtk_widget_destroy(window_);
    for (auto& [group, none] : noneChecked_) g_object_unref(none);
    if (css_) {
      gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_));
      g_object_unref(css_);
    }
    DrainGtkEvents();
  }
  ShownDialog(const ShownDialog&) = delete;
  ShownDialog& operator=(const ShownDialog&) = delete;

  // Build comes first because Begin calls OnInitDialog, which may set checks through this object
  // and needs buttons_ filled. The loop runs one GTK iteration at a time until a handler's
  // EndDialog makes Running false.
  int Run() {
    Build();
    const bool focusFirst = dialog_.Begin(this);
    if (focusFirst && firstTabStop_) gtk_widget_grab_focus(firstTabStop_);
    gtk_widget_show_all(window_);
    while (dialog_.Running()) gtk_main_iteration();
    // Finish detaches this object before the destructor destroys the window, so later Dialog calls
    // do nothing.
    return dialog_.Finish();
  }

  // Unknown ids and non-toggle buttons are ignored. updating_ is saved and restored, not just
  // cleared, so the clicked signal GTK emits for this change never reaches OnCommand, even when
  // called from inside a handler.
  void SetChecked(int id, bool checked) override {
    auto it = buttons_.find(id);
    if (it == buttons_.end() || !GTK_IS_TOGGLE_BUTTON(it->second)) return;
    const bool quiet = updating_;
    updating_ = true;
    GtkWidget* target = it->second;
    if (!checked && GTK_IS_RADIO_BUTTON(target)) {
      // The group's hidden member takes the check, so none that is seen keeps it.
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(target))) {
        // Example: unchecking the checked radio of group 2 activates noneChecked_[2], and GTK's
        // radio grouping then deactivates the visible one.
        target = noneChecked_[groups_[FindControl(tmpl_, id)]];
        checked = true;
      }
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(target), checked);
    updating_ = quiet;
  }

  bool IsChecked(int id) const override {
    auto it = buttons_.find(id);
    return it != buttons_.end() && GTK_IS_TOGGLE_BUTTON(it->second) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(it->second));
  }

 private:
  void Build() {
    const std::string family = FamilyForFaceName(tmpl_.fontFace, FaceSpacing::kProportional);
    // Example: the default 9 points give (9 × 96 + 36) / 72 = 12 pixels.
    const int pixels = PointsToPixels(tmpl_.fontPoints);
    css_ = gtk_css_provider_new();
    const std::string css = DialogCss(family, pixels);
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, "plat-dialog");
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, Cp932ToUtf8(tmpl_.caption).c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_deletable(window, tmpl_.systemMenu ? TRUE : FALSE);
    // Both handlers return TRUE for what they take, so GTK does not act on those keys or destroy
    // the window on a close request.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnClose), this);

    // Measured with the same family and size the CSS gives the controls, so unit conversion
    // matches the drawn text.
    const DialogBaseUnits base = MeasureBaseUnits(window_, family, pixels);
    const DialogRect frame = ToPixels(tmpl_.rect, base);
    // With no owner to be placed against, the dialog opens centred on the screen.
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GtkWidget* fixed = gtk_fixed_new();
    // The size request on the fixed container, not on the window, gives the client area the
    // template's size.
    gtk_widget_set_size_request(fixed, frame.width, frame.height);
    gtk_container_add(GTK_CONTAINER(window_), fixed);

    GList* tabOrder = nullptr;
    GtkWidget* defaultButton = nullptr;
    for (std::size_t i = 0; i < tmpl_.controls.size(); ++i) {
      const DialogControl& c = tmpl_.controls[i];
      GtkWidget* w = MakeControl(c, groups_[i]);
      const DialogRect at = ToPixels(c.rect, base);
      // A text longer than its box makes the control wider rather than cut.
      gtk_widget_set_size_request(w, at.width, at.height);
      gtk_fixed_put(GTK_FIXED(fixed), w, at.x, at.y);
      // Only buttons with an id are recorded and wired; with a repeated id the later control
      // replaces the earlier one in buttons_.
      if (c.id != kNoId && GTK_IS_BUTTON(w)) {
        g_object_set_data(G_OBJECT(w), kIdKey, GINT_TO_POINTER(c.id));
        g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), this);
        buttons_[c.id] = w;
      }
      if (c.kind == ControlKind::DefaultPushButton) defaultButton = w;
      // Tab stops gather in template order and become the container's focus chain.
      if (c.tabStop) {
        tabOrder = g_list_append(tabOrder, w);
        if (!firstTabStop_) firstTabStop_ = w;
      }
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), tabOrder);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(tabOrder);
    if (defaultButton) {
      // A widget must be allowed to be default before the window can make it so; with several
      // default push buttons, the last one wins.
      gtk_widget_set_can_default(defaultButton, TRUE);
      gtk_window_set_default(window, defaultButton);
    }
  }

  GtkWidget* MakeControl(const DialogControl& c, int group) {
    const std::string text = Cp932ToUtf8(c.text);
    switch (c.kind) {
      case ControlKind::PushButton:
      case ControlKind::DefaultPushButton: return gtk_button_new_with_label(text.c_str());
      case ControlKind::CheckBox: return gtk_check_button_new_with_label(text.c_str());
      case ControlKind::RadioButton: {
        // operator[] adds a null entry for a new group, so the group's first radio button creates
        // the hidden member.
        GtkWidget*& none = noneChecked_[group];
        if (!none) {
          // Never shown: holds the group's check while none of its buttons has it.
          none = gtk_radio_button_new(nullptr);
          // The hidden member never enters a container, so its floating reference is sunk here and
          // released in the destructor.
          g_object_ref_sink(none);
        }
        // The hidden member joined the group first and holds its check, so every visible radio
        // starts unchecked.
        return gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none), text.c_str());
      }
      case ControlKind::StaticText: {
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
        return label;
      }
      case ControlKind::GroupBox: {
        // An empty text gives a frame with no label.
        GtkWidget* box = gtk_frame_new(text.empty() ? nullptr : text.c_str());
        if (c.doubleEdge) gtk_style_context_add_class(gtk_widget_get_style_context(box), "double-edge");
        return box;
      }
    }
    // Reached only for a kind outside the enum, so Build always gets a widget to place.
    return gtk_label_new(nullptr);
  }

  void Command(int id) {
    // Drops input that arrives after EndDialog, before the loop in Run has noticed the end.
    if (dialog_.Running()) dialog_.OnCommand(id);
  }

  static void OnClicked(GtkWidget* w, gpointer self) {
    auto* shown = static_cast<ShownDialog*>(self);
    if (shown->updating_) return;
    // A radio click also unchecks its partner, which must not count as a click on it.
    if (GTK_IS_RADIO_BUTTON(w) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;
    shown->Command(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kIdKey)));
  }

  static gboolean OnKey(GtkWidget* window, GdkEventKey* key, gpointer self) {
    auto* shown = static_cast<ShownDialog*>(self);
    switch (key->keyval) {
      // Esc is handled here and returns TRUE; keys not handled return FALSE, so Tab and arrows
      // keep their usual handling.
      case GDK_KEY_Escape: shown->Command(kIdCancel); return TRUE;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter: {
        // A focused push button takes Return; elsewhere it is the default command.
        int id = DefaultCommand(shown->tmpl_);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        // Toggle buttons are excluded, so Return on a focused check box or radio button sends the
        // default command, as it does on a button with no stored id.
        if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus) &&
            g_object_get_data(G_OBJECT(focus), kIdKey)) {
          id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(focus), kIdKey));
        }
        shown->Command(id);
        return TRUE;
      }
      default: return FALSE;
    }
  }

  static gboolean OnClose(GtkWidget*, GdkEvent*, gpointer self) {
    // Returning TRUE keeps the window; the dialog closes only if OnCancel or OnCommand ends it.
    static_cast<ShownDialog*>(self)->Command(kIdCancel);
    return TRUE;
  }

  Dialog& dialog_;
  // Refers to the dialog's template, which must outlive this object.
  const DialogTemplate& tmpl_;
  // Indexed by control position in the template, as GroupNumbers returns it.
  std::vector<int> groups_;
  GtkWidget* window_ = nullptr;
  GtkWidget* firstTabStop_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::map<int, GtkWidget*> buttons_;
  std::map<int, GtkWidget*> noneChecked_;  // by group number
  // True while SetChecked is changing a button, so OnClicked can tell the code's changes from the
  // user's.
  bool updating_ = false;
};

}  // namespace

int GtkDialogHost::RunModal(Dialog& dialog) {
  // Without a display, OnInitDialog is never called and only the converted caption is reported on
  // standard error.
  if (!EnsureGtk()) {
    std::fprintf(stderr, "%s: no display to show the dialog on\n",
                 Cp932ToUtf8(dialog.Template().caption).c_str());
    return kDialogFailed;
  }
  // On the stack, so the destructor tears down the window and the CSS provider as soon as Run
  // returns.
  ShownDialog shown(dialog);
  return shown.Run();
}

}  // namespace plat
