object TestForm1: TTestForm
  Tag = 7
  OnCreated = FormCreated
  object Widget1: TTestWidget
    Caption = 'It''s'#13#10'two lines' +
      ' and more'#$21
    Count = -42
    Ratio = 2.5
    Color = clBtnFace
    Kind = kdSecond
    Options = [toAlpha, toGamma]
    Enabled = False
    Font.Name = 'Arial'
    Font.Style = [fsBold, fsItalic]
    Font.Color = $00102030
    Items.Strings = (
      'one'
      'two')
    Buddy = Widget3
    OnClick = WidgetClick
    Region = { 08000000 01020304
      05060708 090A0B0C }
    Extra = (
      1
      2
      3)
    Picture.Data = file 'small.bmp'
    object Widget2: TTestWidget
      Caption = 'nested'
      Color = $00FF8000
      object Widget4: TTestWidget
        Count = 4
      end
    end
  end
  object Widget3: TTestWidget
    Caption = ''
    Buddy = Widget1
    Picture.Data = file 'skin.jpg'
  end
end
