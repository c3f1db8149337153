# Number conversion, language identifiers, message box, file dialogs, profile file and the
# handler guard.
radiosetup_test(platform_convert rs_platform)
radiosetup_test(platform_langid rs_platform)
radiosetup_test(platform_messagebox rs_platform_widgets)
radiosetup_test(platform_filedialog rs_platform_widgets)
radiosetup_test(platform_profilefile rs_platform)
